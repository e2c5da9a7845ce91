// SPDX-License-Identifier: Apache-2.0
#ifndef FORMPAGES_H
#define FORMPAGES_H

#include "prj/device/deviceblocks.h"
#include "prj/profile/profile.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class BlockPage;
class EthPage;
class MqttPage;
class UartPage;

namespace Ui {
class ConfDevUI;
}

// The window's form as one page per configuration block, and the one place where the pages are read into a
// profile: for a write of the form's blocks, for the batch dialog's "from the window", for the factory values.
class FormPages
{
    Q_DECLARE_TR_FUNCTIONS(ConfDevUI)

public:
    explicit FormPages(Ui::ConfDevUI *form);
    ~FormPages();
    FormPages(const FormPages &) = delete;
    FormPages &operator=(const FormPages &) = delete;

    const std::vector<std::unique_ptr<BlockPage>> &pages() const;
    BlockPage *pageOf(DeviceBlocks::Id block) const;
    // Null while the pages are built: setting their item values already raises the form's change handlers.
    UartPage *uart() const;
    EthPage *eth() const;
    MqttPage *mqtt() const;

    // The blocks of bits read from their pages over base (the fields the form does not carry keep base's
    // values), only those blocks present in *profile. False, with each complaint of the first page holding a
    // bad field and that page's block, when one does; *profile is then left as it was.
    bool read(quint32 bits, const Profile &base, Profile *profile, QStringList *complaints,
              DeviceBlocks::Id *failed) const;
    // The bits of the pages that show a block.
    quint32 shownBits() const;
    // The factory values into every page that shows a block (with no module shown, into every page but MQTT's,
    // which has none); one text naming the fields that changed, page by page, or empty.
    QString loadFactory(bool moduleShown) const;
    // The first field that takes the focus.
    void focusFirst() const;

private:
    std::vector<std::unique_ptr<BlockPage>> list;
    UartPage *uartPage = nullptr;
    EthPage *ethPage = nullptr;
    MqttPage *mqttPage = nullptr;
};

#endif // FORMPAGES_H
