// The three operations on the whole unit of the "Настройка" menu: read all settings into the
// unit's settings file, write the file to the unit, and compare the unit's signature of all
// settings with the file. Each runs as one block transfer: blocks go one at a time, each sent when
// the previous one is answered, and a silent unit or a request not sent ends it with a message.
#pragma once

#include <QObject>
#include <cstdint>

#include "blocktransfer.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::unitcfg {

class CommandEngine;
class Progress;
class SettingsFile;

class SettingsTransfer : public QObject {
    Q_OBJECT
public:
    enum class Mode { None, Read, Write, Signature };

    // `answerWait` gives the seconds without an answer after which a transfer is given up.
    SettingsTransfer(CommandEngine& engine, SettingsFile& file, Progress& progress, std::function<int()> answerWait,
                     QObject* parent = nullptr);

    void mmReadAllSettingsClick();
    void mmWriteAllSettingsClick();
    void mmSignaturesAllSettingsClick();
    // Once a second (TimerTransferWatch).
    void TimerTransferWatchTimer();

    Mode Running() const { return transfer_.Running() ? mode_ : Mode::None; }
    bool Busy() const { return busy_; }

signals:
    // The busy (hourglass) cursor on or off.
    void busyChanged(bool busy);

private:
    void ImageBlockRead(protocol::ByteView message);
    void ImageBlockWritten(protocol::ByteView message);
    void ImageSignature(protocol::ByteView message);
    bool Expected(std::uint8_t code, std::size_t blockNumber);
    void SetBusy(bool busy);
    void Start(Mode mode, const QString& caption, const QString& interrupted);

    CommandEngine& engine_;
    SettingsFile& file_;
    BlockTransfer transfer_;
    protocol::SettingsImage image_{};
    Mode mode_ = Mode::None;
    bool busy_ = false;
};

}  // namespace qv8t::unitcfg
