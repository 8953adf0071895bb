// "Константы блока обработки" (TConstBOForm) as logic: the unit's three mode switches, which
// travel as the common settings block (codes 65, 66, 67). The unit's settings file holds the
// master copy: the dialog opens with it, a write stores it first, and after a read the user
// decides whether the file takes the unit's values.
#pragma once

#include <QObject>

#include "qv8t/protocol/settingsimage.h"

namespace qv8t::unitcfg {

class CommandEngine;
class SettingsFile;

class ConstBO : public QObject {
    Q_OBJECT
public:
    ConstBO(CommandEngine& engine, SettingsFile& file, QObject* parent = nullptr);

    // Menu "Константы БО": the boxes from the file of the unit address.
    void Open();
    void btnWriteCommonSettingsClick();
    void btnReadCommonSettingsClick();
    void btnCheckSignaturesCommonSettingsClick();

    // The three check boxes ActiveReg, ChkUseOBEH, ChkUseCalendar.
    const protocol::CommonSettings& Boxes() const { return boxes_; }
    void SetBoxes(const protocol::CommonSettings& boxes) { boxes_ = boxes; }

signals:
    // The boxes were set from a file or an answer.
    void boxesChanged();

private:
    bool Load(int address);
    bool Save(int address);
    void CommonSettingsRead(protocol::ByteView message);

    CommandEngine& engine_;
    SettingsFile& file_;
    protocol::CommonSettings boxes_;
};

}  // namespace qv8t::unitcfg
