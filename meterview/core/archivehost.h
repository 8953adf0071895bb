// What the archive and the trends chart need from the main window's channel records.
#pragma once

#include <QString>

namespace qv8t::meterview {

class ArchiveHost {
public:
    virtual ~ArchiveHost() = default;
    // The last name received for channel i (0..29), empty before its first message.
    virtual QString ChannelName(int i) const = 0;
    // The channel shown on the channel page (index of the channel selector).
    virtual int SelectedChannel() const = 0;
    // Channel i's visibility setting, the record's text: "true", "false" or empty.
    virtual QString ChannelVisible(int i) const = 0;
    virtual void SetChannelVisible(int i, const QString& visible) = 0;
    // The 30 settings into the registry values `Visible`.
    virtual void StoreChannelVisibility() = 0;
};

}  // namespace qv8t::meterview
