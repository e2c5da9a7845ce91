// SPDX-License-Identifier: Apache-2.0
#include "ui/formpages.h"

#include "prj/session/devicesession.h"
#include "ui/canpage.h"
#include "ui/ethpage.h"
#include "ui/mqttpage.h"
#include "ui/uartpage.h"

#include <QJsonObject>
#include <QLabel>

// Builds the UART, CAN, Ethernet and MQTT pages over one form and lets callers treat them alike.
// The list owns the pages; the three typed pointers only refer into it, for callers that need more
// than the common BlockPage interface. read() gathers the chosen pages into a profile, while
// shownBits() and loadFactory() look at which pages are blank. Pages are matched to blocks by id
// through pageOf(), so the order of the list matters only for the factory text and the first
// focus.
FormPages::FormPages(Ui::ConfDevUI *form)
{
    auto uartOne = std::make_unique<UartPage>(form);
    auto ethOne = std::make_unique<EthPage>(form);
    auto mqttOne = std::make_unique<MqttPage>(form);
    // The plain pointers are taken before the moves below, which leave the unique_ptrs empty.
    UartPage *u = uartOne.get();
    EthPage *e = ethOne.get();
    MqttPage *m = mqttOne.get();
    list.push_back(std::move(uartOne));
    list.push_back(std::make_unique<CanPage>(form));
    list.push_back(std::move(ethOne));
    list.push_back(std::move(mqttOne));
    // Set only when all pages exist, so a change handler running during construction finds null
    // here, not a half-built set.
    uartPage = u;
    ethPage = e;
    mqttPage = m;
}

// Defined here, where BlockPage is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete a page.
FormPages::~FormPages() = default;

const std::vector<std::unique_ptr<BlockPage>> &FormPages::pages() const
{
    return list;
}

BlockPage *FormPages::pageOf(DeviceBlocks::Id block) const
{
    for (const auto &page : list) {
        if (page->block() == block)
            return page.get();
    }
    return nullptr;
}

UartPage *FormPages::uart() const
{
    return uartPage;
}

EthPage *FormPages::eth() const
{
    return ethPage;
}

MqttPage *FormPages::mqtt() const
{
    return mqttPage;
}

bool FormPages::read(quint32 bits, const Profile &base, Profile *profile, QStringList *complaints,
                     DeviceBlocks::Id *failed) const
{
    // The pages read into this copy, so a page that fails after others have succeeded leaves the
    // caller's profile untouched.
    Profile blocks = base;
    for (const DeviceBlocks::Block &each : DeviceBlocks::all()) {
        BlockPage *page = pageOf(each.id);
        // A block without a page is skipped even if its bit is set, and is marked as not present
        // further down.
        if (!(bits & each.bit()) || !page)
            continue;
        const QStringList bad = page->read(&blocks);
        if (!bad.isEmpty()) {
            *complaints = bad;
            *failed = each.id;
            return false;
        }
    }
    // Only these blocks are written.
    for (const DeviceBlocks::Block &each : DeviceBlocks::all())
        blocks.*each.inProfile = (bits & each.bit()) && pageOf(each.id);
    *profile = blocks;
    // By now the presence flags follow bits, not base: with only the UART and CAN bits set,
    // Ethernet and MQTT are marked absent even if base had them.
    return true;
}

quint32 FormPages::shownBits() const
{
    quint32 bits = 0;
    for (const auto &page : list) {
        if (!page->isBlank())
            bits |= DeviceBlocks::of(page->block()).bit();
    }
    return bits;
}

QString FormPages::loadFactory(bool moduleShown) const
{
    // The factory values are changes to what the form shows: a block the module lacks stays blank, and the
    // MQTT page, which has no factory values, keeps what it shows.
    const Profile factory = DeviceSession::factoryValues();
    QStringList changes;
    for (const auto &page : list) {
        if (page.get() == mqttPage || (page->isBlank() && moduleShown))
            continue;
        // The values are taken before and after loading and compared by field name, so a field
        // already at its factory value is not reported.
        const QJsonObject before = page->values();
        page->loadFactory(factory);
        const QJsonObject after = page->values();
        QStringList fields;
        for (const BlockPage::Field &field : page->fields()) {
            const QString name = QLatin1String(field.name);
            if (before.value(name) != after.value(name))
                fields << field.label->text();
        }
        if (!fields.isEmpty())
            changes << tr("%1（%2）").arg(DeviceBlocks::of(page->block()).name(), fields.join(tr("、")));
    }
    return changes.join(tr("；"));
}

void FormPages::focusFirst() const
{
    for (const auto &page : list) {
        for (const BlockPage::Field &field : page->fields()) {
            // isVisible() is false also when a parent is hidden, so fields on a tab that is not in
            // front are passed over. If no field qualifies, the focus stays where it is.
            if (field.input->isEnabled() && field.input->isVisible()) {
                field.input->setFocus();
                return;
            }
        }
    }
}
