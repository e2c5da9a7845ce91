// SPDX-License-Identifier: Apache-2.0
#include "prj/modbus/virmbfunction.h"
#include "prj/session/devicesession.h"
#include "ui/devicelist.h"
#include "ui/devicetablemodel.h"
#include "ui/elidemiddledelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Three modules whose ids differ only in their last digits, as ids of one batch do.
const QStringList ids { QStringLiteral("3a0c1b2d4e5f60718293a4b1"), QStringLiteral("3a0c1b2d4e5f60718293a4b2"),
                        QStringLiteral("3a0c1b2d4e5f60718293a4c7") };

// Module i's device data, and its Ethernet block at 192.168.1.(30 + address).
DEV_INFO moduleOf(int i, int address)
{
    DEV_INFO module;
    module.mcuUid = ids.at(i);
    qstrncpy(module.commData.model, "QV-IOM-100", sizeof module.commData.model);
    module.commData.commIfMask = 0x80;
    module.commData.mac = Q_UINT64_C(0x001234567800) + quint64(i);
    module.markBlock(VirMbFunction::R_DEV_COMM_DATA_A000_V1);
    module.ethConf.ip = 0x0001A8C0u | quint32(30 + address) << 24;
    module.ethConf.curIp = module.ethConf.ip;
    module.markBlock(VirMbFunction::R_ETH_CONF_V1);
    return module;
}

} // namespace

// The session lets a test put an entry into its registry, as a search's reads do, without a segment.
struct RegistryFeeder
{
    static void take(DeviceSession *session, const DEV_INFO &info)
    {
        session->mergeInfo(info, info.readBlocks);
    }
};

// The module table's id column: shown after the established columns, whole or losing its middle with the
// whole id in its tip, sorted and filtered by, and copied whole; and the columns that do not jump.
class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void idColumnShownAfterTheOthers();
    void sortFilterAndCopyById();
    void idShortenedOnlyForRoom();
    void statusColumnKeepsItsWidth();

private:
    void addModules(const QList<int> &addresses);
    QStringList shownIds() const;

    std::unique_ptr<QWidget> window;
    QTableView *view = nullptr;
    QLineEdit *filter = nullptr;
    std::unique_ptr<DeviceSession> session;
    DeviceList *list = nullptr;
};

void TestDeviceList::init()
{
    session = std::make_unique<DeviceSession>();
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    filter = new QLineEdit;
    view = new QTableView;
    layout->addWidget(filter);
    layout->addWidget(view);
    list = new DeviceList(view, filter, session.get(), window.get());
    window->resize(1200, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestDeviceList::cleanup()
{
    window.reset();
    session.reset();
}

void TestDeviceList::addModules(const QList<int> &addresses)
{
    for (int i = 0; i < addresses.size(); ++i)
        RegistryFeeder::take(session.get(), moduleOf(i, addresses.at(i)));
    list->model()->settleMarks();
    QCoreApplication::processEvents();
}

QStringList TestDeviceList::shownIds() const
{
    QStringList shown;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        shown << view->model()->index(row, DeviceTableModel::ColId).data().toString();
    return shown;
}

void TestDeviceList::idColumnShownAfterTheOthers()
{
    const auto visibleHeaders = [this] {
        QStringList headers;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            if (!view->isColumnHidden(column))
                headers << view->model()->headerData(column, Qt::Horizontal).toString();
        }
        return headers;
    };
    const QStringList shown { "设备型号", "串口地址", "MAC", "网口当前地址", "网口在用地址", "状态", "设备ID" };
    // An empty table shows the columns a table with rows shows, without the hidden id column's header.
    list->model()->rebuild();
    QCOMPARE(view->model()->rowCount(), 0);
    QCOMPARE(visibleHeaders(), shown);
    addModules({ 0, 1, 2 });
    QCOMPARE(visibleHeaders(), shown);
    QCOMPARE(shownIds(), ids);
    // Sorted by id from the start, which the header says.
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), int(DeviceTableModel::ColId));
    const QModelIndex first = view->model()->index(0, DeviceTableModel::ColId);
    QCOMPARE(first.data(Qt::ToolTipRole).toString(), ids.first());
}

void TestDeviceList::sortFilterAndCopyById()
{
    addModules({ 0, 1, 2 });
    QHeaderView *header = view->horizontalHeader();
    const int column = DeviceTableModel::ColId;
    const QPoint idHeader(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                          header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, idHeader);
    QCOMPARE(shownIds(), QStringList({ ids.at(2), ids.at(1), ids.at(0) }));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, idHeader);
    QCOMPARE(shownIds(), ids);

    // The digits that tell the modules apart find them.
    QTest::keyClicks(filter, QStringLiteral("A4B"));
    QCOMPARE(shownIds(), ids.mid(0, 2));
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("4c7"));
    QCOMPARE(shownIds(), QStringList { ids.at(2) });
    filter->clear();

    // Copied whole, the row and the id alone.
    list->setShown(ids.at(1));
    view->setFocus();
    QTest::keySequence(view, QKeySequence::Copy);
    QVERIFY2(QApplication::clipboard()->text().startsWith(ids.at(1) + QLatin1Char('\t')),
             qPrintable(QApplication::clipboard()->text()));
    view->findChild<QAction *>(QStringLiteral("actCopyDevId"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), ids.at(1));
}

void TestDeviceList::idShortenedOnlyForRoom()
{
    addModules({ 0, 1, 2 });
    QHeaderView *header = view->horizontalHeader();
    const int column = DeviceTableModel::ColId;
    const int whole = view->fontMetrics().horizontalAdvance(ids.first());
    QVERIFY(qobject_cast<ElideMiddleDelegate *>(view->itemDelegateForColumn(column)));
    QTRY_VERIFY(header->sectionSize(column) > whole);
    // Narrow, the id takes the room the other columns leave, and never less than half of itself.
    window->resize(800, 300);
    QTRY_VERIFY(header->sectionSize(column) < whole);
    QVERIFY(header->sectionSize(column) >= whole / 2);
    window->resize(1200, 300);
    QTRY_VERIFY(header->sectionSize(column) > whole);
}

void TestDeviceList::statusColumnKeepsItsWidth()
{
    addModules({ 0, 1, 2 });
    QHeaderView *header = view->horizontalHeader();
    QCoreApplication::processEvents();
    const int width = header->sectionSize(DeviceTableModel::ColStatus);
    const int idWidth = header->sectionSize(DeviceTableModel::ColId);
    // Two modules on one address: both are marked, each mark's word fits the room the column had from the
    // start, and nothing moves.
    addModules({ 0, 0, 2 });
    const QModelIndex status = view->model()->index(0, DeviceTableModel::ColStatus);
    QCOMPARE(status.data().toString(), QStringLiteral("IP冲突，重启后IP冲突"));
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(DeviceTableModel::ColStatus), width);
    QCOMPARE(header->sectionSize(DeviceTableModel::ColId), idWidth);
    for (const QString &word : DeviceTableModel::statusTexts())
        QVERIFY2(view->fontMetrics().horizontalAdvance(word) < width, qPrintable(word));
    // Shortened where both are named, the tip has them whole.
    QCOMPARE(status.data(Qt::ToolTipRole).toString().count(QLatin1Char('\n')), 1);
}

QTEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
