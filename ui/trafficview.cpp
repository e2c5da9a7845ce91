// SPDX-License-Identifier: Apache-2.0
#include "ui/trafficview.h"

#include "comm/traffic/trafficrecorder.h"
#include "confdevconfig.h"
#include "platform/safefile.h"
#include "prj/traffic/pcapngcodec.h"
#include "ui/savedialog.h"
#include "ui/sessionsettings.h"
#include "ui/trafficfilter.h"
#include "ui/trafficmodel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The names under which the file dialogs keep their last folder.
const QString textDialog = QStringLiteral("trafficText");
const QString pcapngDialog = QStringLiteral("trafficPcapng");

// Private: the frames carry the modules' answers as they came.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return SafeFile::write(path, bytes, SafeFile::Access::Private, error);
}

QPushButton *addButton(QHBoxLayout *bar, const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    bar->addWidget(button);
    return button;
}

} // namespace

TrafficView::TrafficView(QWidget *parent)
    : QDockWidget(tr("通信记录"), parent)
    , model(new TrafficModel(&TrafficRecorder::global(), this))
    , filter(new TrafficFilter(this))
    , table(new QTableView)
    , countLabel(new QLabel)
    , pauseButton(nullptr)
{
    setObjectName(QStringLiteral("dockTraffic"));
    toggleViewAction()->setObjectName(QStringLiteral("actTrafficView"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    TrafficRecorder::startWatching();

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);
    layout->addWidget(table);

    bar->addWidget(new QLabel(tr("模块")));
    auto *moduleEdit = new QLineEdit;
    moduleEdit->setObjectName(QStringLiteral("ltxTrafficModule"));
    moduleEdit->setPlaceholderText(tr("全部模块"));
    moduleEdit->setClearButtonEnabled(true);
    bar->addWidget(moduleEdit);
    bar->addWidget(new QLabel(tr("方向")));
    auto *directionBox = new QComboBox;
    directionBox->setObjectName(QStringLiteral("cbxTrafficDirection"));
    directionBox->addItem(tr("全部"), int(TrafficFilter::Direction::Both));
    directionBox->addItem(tr("发送"), int(TrafficFilter::Direction::Sent));
    directionBox->addItem(tr("接收"), int(TrafficFilter::Direction::Received));
    bar->addWidget(directionBox);
    pauseButton = addButton(bar, QStringLiteral("btnTrafficPause"), tr("暂停"));
    pauseButton->setCheckable(true);
    pauseButton->setToolTip(tr("暂停时表格不再更新；记录继续，继续后补上"));
    QPushButton *clearButton = addButton(bar, QStringLiteral("btnTrafficClear"), tr("清空"));
    QPushButton *copyButton = addButton(bar, QStringLiteral("btnTrafficCopy"), tr("复制"));
    QPushButton *textButton = addButton(bar, QStringLiteral("btnTrafficSaveText"), tr("保存为文本…"));
    QPushButton *pcapngButton = addButton(bar, QStringLiteral("btnTrafficSavePcapng"), tr("保存为pcapng…"));
    bar->addStretch();
    countLabel->setObjectName(QStringLiteral("labTrafficCount"));
    bar->addWidget(countLabel);
    setWidget(content);

    filter->setSourceModel(model);
    table->setObjectName(QStringLiteral("tabVTraffic"));
    table->setMinimumHeight(8 * (table->fontMetrics().height() + 6));

    auto *copyAction = new QAction(tr("复制"), table);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table->addAction(copyAction);

    connect(moduleEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        filter->setModule(text);
        showCount();
    });
    connect(directionBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, directionBox] {
        filter->setDirection(TrafficFilter::Direction(directionBox->currentData().toInt()));
        showCount();
    });
    connect(pauseButton, &QPushButton::toggled, this, [this](bool paused) {
        if (!paused)
            refresh();
        showCount();
    });
    connect(clearButton, &QPushButton::clicked, this, [this] {
        model->clear();
        showCount();
    });
    connect(copyButton, &QPushButton::clicked, this, &TrafficView::copySelected);
    connect(copyAction, &QAction::triggered, this, &TrafficView::copySelected);
    connect(textButton, &QPushButton::clicked, this, &TrafficView::chooseAndSaveText);
    connect(pcapngButton, &QPushButton::clicked, this, &TrafficView::chooseAndSavePcapng);
    connect(&updateTimer, &QTimer::timeout, this, &TrafficView::refresh);
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            attachTable();
            refresh();
            updateTimer.start(updateIntervalMs);
        } else {
            updateTimer.stop();
        }
        keepFormRoom(visible);
    });
    showCount();
    // Opened from the View menu.
    hide();
}

TrafficView::~TrafficView()
{
    TrafficRecorder::stopWatching();
}

// The table gets its model when the view is first shown: sizing its header lays out the captions in the
// bold face of the CJK font, which costs start-up time and memory for a view most sessions never open.
void TrafficView::attachTable()
{
    if (table->model())
        return;
    table->setModel(filter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows of one height cost nothing to lay out however many there are.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics = table->fontMetrics();
    // Wide enough for the longest text of each column but the bytes.
    const QStringList widest { QStringLiteral("00:00:00.000"),
                               TrafficModel::tr("接收"),
                               TrafficModel::tr("以太网"),
                               QStringLiteral("255.255.255.255:52445 → 255.255.255.255:52685"),
                               QStringLiteral("ffffffffffffffffffffffff"),
                               TrafficModel::tr("ASCII转RTU"),
                               TrafficModel::tr("起始寄存器"),
                               TrafficModel::tr("数量"),
                               TrafficModel::tr("迟到的应答，已丢弃") };
    for (int column = 0; column < widest.size(); ++column)
        table->setColumnWidth(column, metrics.horizontalAdvance(widest.at(column)) + 16);
}

void TrafficView::refresh()
{
    if (pauseButton->isChecked())
        return;
    QScrollBar *scroll = table->verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();
    model->update();
    if (atEnd)
        table->scrollToBottom();
    showCount();
}

void TrafficView::showCount()
{
    QString text = tr("显示 %1 帧，共 %2 帧").arg(filter->rowCount()).arg(model->rowCount());
    if (pauseButton->isChecked())
        text += tr("（已暂停）");
    countLabel->setText(text);
}

QStringList TrafficView::shownLines() const
{
    QStringList lines;
    lines.reserve(filter->rowCount());
    for (int row = 0; row < filter->rowCount(); ++row)
        lines << filter->index(row, 0).data(TrafficModel::LineRole).toString();
    return lines;
}

QStringList TrafficView::selectedLines() const
{
    if (!table->selectionModel())
        return {};
    QModelIndexList rows = table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex &index : qAsConst(rows))
        lines << index.data(TrafficModel::LineRole).toString();
    return lines;
}

void TrafficView::copySelected()
{
    const QStringList lines = selectedLines();
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

bool TrafficView::saveText(const QString &path, QString *error) const
{
    const QStringList lines = shownLines();
    QByteArray text;
    for (const QString &line : lines) {
        text += line.toUtf8();
        text += '\n';
    }
    return writeFile(path, text, error);
}

bool TrafficView::savePcapng(const QString &path, int *packets, QString *error) const
{
    QVector<PcapngCodec::Packet> capture;
    for (int row = 0; row < filter->rowCount(); ++row) {
        const int source = filter->mapToSource(filter->index(row, 0)).row();
        PcapngCodec::Packet packet;
        if (PcapngCodec::packetOf(model->frameAt(source), model->rowAt(source), &packet))
            capture.append(packet);
    }
    *packets = capture.size();
    return writeFile(path, PcapngCodec::encode(capture, QStringLiteral("confdev " CONFDEV_VERSION)), error);
}

void TrafficView::chooseAndSaveText()
{
    const QString path = SaveDialog::fileName(this, tr("保存通信记录"),
                                              SessionSettings::inFolder(textDialog, QStringLiteral("traffic.txt")),
                                              tr("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    SessionSettings::setFolder(textDialog, path);
    QString error;
    if (!saveText(path, &error))
        QMessageBox::warning(this, tr("错误"), tr("保存通信记录失败：%1").arg(error));
}

void TrafficView::chooseAndSavePcapng()
{
    const QString path = SaveDialog::fileName(this, tr("保存为pcapng"),
                                              SessionSettings::inFolder(pcapngDialog, QStringLiteral("traffic.pcapng")),
                                              tr("pcapng抓包文件 (*.pcapng);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    SessionSettings::setFolder(pcapngDialog, path);
    QString error;
    int packets = 0;
    if (!savePcapng(path, &packets, &error))
        QMessageBox::warning(this, tr("错误"), tr("保存通信记录失败：%1").arg(error));
    else if (packets == 0)
        QMessageBox::information(this, tr("保存为pcapng"), tr("显示的记录中没有以太网帧，文件中没有数据包。"));
}

void TrafficView::keepFormRoom(bool visible)
{
    auto *window = qobject_cast<QMainWindow *>(parentWidget());
    if (!window || isFloating() || window->isMaximized() || window->isFullScreen()
        || window->dockWidgetArea(this) != Qt::BottomDockWidgetArea) {
        grownBy = 0;
        return;
    }
    if (visible && grownBy == 0) {
        const int wanted = sizeHint().height();
        const int room = window->screen()->availableGeometry().bottom() - window->frameGeometry().bottom();
        grownBy = qMax(0, qMin(wanted, room));
        window->resize(window->width(), window->height() + grownBy);
    } else if (!visible && grownBy > 0) {
        window->resize(window->width(), window->height() - grownBy);
        grownBy = 0;
    }
}
