// SPDX-License-Identifier: Apache-2.0
#include "ui/trafficview.h"

#include "comm/traffic/trafficrecorder.h"
#include "confdevconfig.h"
#include "platform/safefile.h"
#include "prj/traffic/pcapngcodec.h"
#include "ui/elidemiddledelegate.h"
#include "ui/savedialog.h"
#include "ui/sessionsettings.h"
#include "ui/trafficdetailpane.h"
#include "ui/trafficfilter.h"
#include "ui/trafficmodel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The names under which the file dialogs keep their last folder.
const QString textDialog = QStringLiteral("trafficText");
// A key of its own, so that choosing a folder for a capture does not move the start of the text
// dialog.
const QString pcapngDialog = QStringLiteral("trafficPcapng");

// Private: the frames carry the modules' answers as they came.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return SafeFile::write(path, bytes, SafeFile::Access::Private, error);
}

// Compares widths in pixels, not numbers of characters, since the translated captions mix scripts.
// The first of equally wide texts wins, and an empty list gives an empty text.
QString longest(const QStringList &texts, const QFontMetrics &metrics)
{
    QString widest;
    for (const QString &text : texts) {
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
            widest = text;
    }
    return widest;
}

enum class Sign { Pause, Play };

// The pixmap has the screen's real pixels but is drawn in logical units: size 16 at a ratio of 2
// gives 32 by 32 pixels, still addressed as 16 by 16.
QPixmap sign(Sign which, const QColor &colour, int size)
{
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it is cleared before the shape is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal s = size;
    if (which == Sign::Pause) {
        // The bars span 20 to 42 and 58 to 80 percent of the width, which leaves equal margins on
        // both sides.
        painter.drawRect(QRectF(s * 0.2, s * 0.15, s * 0.22, s * 0.7));
        painter.drawRect(QRectF(s * 0.58, s * 0.15, s * 0.22, s * 0.7));
    } else {
        const QPointF triangle[] = { { s * 0.25, s * 0.12 }, { s * 0.85, s * 0.5 }, { s * 0.25, s * 0.88 } };
        painter.drawPolygon(triangle, 3);
    }
    return pixmap;
}

// The button is made without a parent; it gets one from the layout, which already belongs to the
// dock's content widget.
QPushButton *addButton(QHBoxLayout *bar, const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    bar->addWidget(button);
    return button;
}

} // namespace

// The detail pane stays null until attachTable() makes it, and the pause button until its bar is
// built below. Code that can run earlier has to test for that, as changeEvent() does.
TrafficView::TrafficView(QWidget *parent)
    : QDockWidget(tr("通信记录"), parent)
    , model(new TrafficModel(&TrafficRecorder::global(), this))
    , filter(new TrafficFilter(this))
    , table(new QTableView)
    , splitter(new QSplitter(Qt::Horizontal))
    , detail(nullptr)
    , countLabel(new QLabel)
    , pausedMark(new QWidget)
    , pausedIcon(new QLabel)
    , pauseButton(nullptr)
    , followBox(new QCheckBox(tr("跟随最新")))
{
    // The main window stores and restores a dock's place by its object name, so changing the name
    // loses the saved place.
    setObjectName(QStringLiteral("dockTraffic"));
    toggleViewAction()->setObjectName(QStringLiteral("actTrafficView"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Paired with stopWatching() in the destructor, so the recorder is watched for as long as the
    // view exists, shown or not.
    TrafficRecorder::startWatching();

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // Two rows, so that the dock stays as narrow as the window's first size.
    auto *filters = new QHBoxLayout;
    auto *bar = new QHBoxLayout;
    layout->addLayout(filters);
    layout->addLayout(bar);
    splitter->setObjectName(QStringLiteral("splitterTraffic"));
    splitter->addWidget(table);
    splitter->setChildrenCollapsible(false);
    // The table and the pane take the height the dock gets, the bars keep theirs.
    layout->addWidget(splitter, 1);

    filters->addWidget(new QLabel(tr("模块")));
    auto *moduleEdit = new QLineEdit;
    moduleEdit->setObjectName(QStringLiteral("ltxTrafficModule"));
    moduleEdit->setPlaceholderText(tr("全部模块"));
    moduleEdit->setClearButtonEnabled(true);
    filters->addWidget(moduleEdit);
    filters->addWidget(new QLabel(tr("方向")));
    auto *directionBox = new QComboBox;
    directionBox->setObjectName(QStringLiteral("cbxTrafficDirection"));
    // The enum value travels as the item's data and the slot below casts it back, so entries can
    // be reordered or retranslated without touching the filter.
    directionBox->addItem(tr("全部"), int(TrafficFilter::Direction::Both));
    directionBox->addItem(tr("发送"), int(TrafficFilter::Direction::Sent));
    directionBox->addItem(tr("接收"), int(TrafficFilter::Direction::Received));
    filters->addWidget(directionBox);
    filters->addWidget(new QLabel(tr("结果")));
    auto *resultBox = new QComboBox;
    resultBox->setObjectName(QStringLiteral("cbxTrafficResult"));
    resultBox->addItem(tr("全部"), int(TrafficFilter::Result::All));
    resultBox->addItem(tr("超时"), int(TrafficFilter::Result::TimeOut));
    resultBox->addItem(tr("异常应答"), int(TrafficFilter::Result::Exception));
    resultBox->addItem(tr("校验错误或无效帧"), int(TrafficFilter::Result::Invalid));
    filters->addWidget(resultBox);
    filters->addStretch();
    followBox->setObjectName(QStringLiteral("cboTrafficFollow"));
    followBox->setToolTip(tr("有新的帧时滚动到最新一行"));
    followBox->setChecked(true);
    filters->addWidget(followBox);

    // Created without a caption: showPaused() sets text, icon and width once the paused mark
    // exists as well.
    pauseButton = addButton(bar, QStringLiteral("btnTrafficPause"), QString());
    pauseButton->setCheckable(true);
    pauseButton->setToolTip(tr("暂停时表格不再更新；记录继续，继续后补上"));
    QPushButton *clearButton = addButton(bar, QStringLiteral("btnTrafficClear"), tr("清空"));
    QPushButton *copyButton = addButton(bar, QStringLiteral("btnTrafficCopy"), tr("复制"));
    QPushButton *textButton = addButton(bar, QStringLiteral("btnTrafficSaveText"), tr("保存为文本…"));
    QPushButton *pcapngButton = addButton(bar, QStringLiteral("btnTrafficSavePcapng"), tr("保存为pcapng…"));
    bar->addStretch();
    pausedMark->setObjectName(QStringLiteral("wgtTrafficPaused"));
    auto *markLayout = new QHBoxLayout(pausedMark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    pausedIcon->setObjectName(QStringLiteral("labTrafficPausedIcon"));
    markLayout->addWidget(pausedIcon);
    markLayout->addWidget(new QLabel(tr("已暂停")));
    // Its room is kept while the table runs, so that the count beside it stays put.
    QSizePolicy keepRoom = pausedMark->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    pausedMark->setSizePolicy(keepRoom);
    bar->addWidget(pausedMark);
    countLabel->setObjectName(QStringLiteral("labTrafficCount"));
    countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Both numbers are measured at the recorder's default limit, so the label does not widen while
    // the count grows up to it.
    const QString most = QString::number(TrafficRecorder::defaultMaxFrames);
    countLabel->setMinimumWidth(countLabel->fontMetrics().horizontalAdvance(countText(most, most)));
    bar->addWidget(countLabel);
    setWidget(content);
    showPaused();

    // The filter works on the model from the start, although the table is connected later: counts
    // and saving read the filter, not the table.
    filter->setSourceModel(model);
    table->setObjectName(QStringLiteral("tabVTraffic"));
    // Room for eight rows of the height that attachTable() sets, the font's height plus 6.
    table->setMinimumHeight(8 * (table->fontMetrics().height() + 6));

    auto *copyAction = new QAction(tr("复制"), table);
    copyAction->setShortcut(QKeySequence::Copy);
    // The copy key acts while the table or a child of it has the focus, so copying inside the
    // module field still copies that field's text.
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table->addAction(copyAction);

    // Changing the filter changes the number of rows shown but not the model, so the count is
    // renewed here and in the two slots below.
    connect(moduleEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        filter->setModule(text);
        showCount();
    });
    connect(directionBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, directionBox] {
        filter->setDirection(TrafficFilter::Direction(directionBox->currentData().toInt()));
        showCount();
    });
    connect(resultBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, resultBox] {
        filter->setResult(TrafficFilter::Result(resultBox->currentData().toInt()));
        showCount();
    });
    // Ticking the box jumps to the end at once instead of waiting for the next refresh.
    connect(followBox, &QCheckBox::toggled, this, [this](bool follow) {
        if (follow)
            table->scrollToBottom();
    });
    // The button has already changed state when this runs, so refresh() no longer returns early on
    // resuming and fetches what the recorder still holds from the pause. The last call keeps the
    // count right in both directions.
    connect(pauseButton, &QPushButton::toggled, this, [this](bool paused) {
        showPaused();
        if (!paused)
            refresh();
        showCount();
    });
    // This empties the table and leaves the recorder's own frames alone. It also works during a
    // pause: frames recorded after the click appear on resuming.
    connect(clearButton, &QPushButton::clicked, this, [this] {
        model->clear();
        showCount();
    });
    connect(copyButton, &QPushButton::clicked, this, &TrafficView::copySelected);
    connect(copyAction, &QAction::triggered, this, &TrafficView::copySelected);
    connect(textButton, &QPushButton::clicked, this, &TrafficView::chooseAndSaveText);
    connect(pcapngButton, &QPushButton::clicked, this, &TrafficView::chooseAndSavePcapng);
    connect(&updateTimer, &QTimer::timeout, this, &TrafficView::refresh);
    // The table is attached before the refresh, so that the first rows meet a finished view. While
    // the dock is hidden the timer rests and frames gather in the recorder; showing it again
    // fetches those still held.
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
    // A table that has its model was set up on an earlier showing. Running the rest twice would
    // add a second pane and double the connections.
    if (table->model())
        return;
    // The detail pane's header is laid out in the same bold face: it comes with the table.
    detail = new TrafficDetailPane;
    // The splitter takes ownership of the pane and puts it to the right of the table.
    splitter->addWidget(detail);
    // Extra width is shared three to two between the table and the pane.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // Setting the model creates the selection model that is connected further down, so it has to
    // come first.
    table->setModel(filter);
    // selectedLines() relies on whole rows being selected, because selectedRows() leaves out rows
    // selected in part.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows of one height cost nothing to lay out however many there are.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // The bytes column comes last and takes the width that remains, which is why the list below
    // has nine entries for ten columns.
    table->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics = table->fontMetrics();
    // Wide enough for the longest text of each column but the bytes: a module id in its widest digit, and
    // should the font still not fit it, the id loses its middle, not the end that tells modules apart.
    const QStringList widest { QStringLiteral("00:00:00.000"),
                               longest({ TrafficModel::tr("发送"), TrafficModel::tr("接收"), TrafficModel::tr("超时") },
                                       metrics),
                               TrafficModel::tr("以太网"),
                               QStringLiteral("255.255.255.255:52445 → 255.255.255.255:52685"),
                               ElideMiddleDelegate::widestId(metrics),
                               TrafficModel::tr("ASCII转RTU"),
                               TrafficModel::tr("起始寄存器"),
                               TrafficModel::tr("数量"),
                               TrafficModel::tr("迟到的应答，已丢弃") };
    // The list follows the order of TrafficModel::Column; a column inserted there needs its text
    // at the same place here. The 16 pixels leave room around the text.
    for (int column = 0; column < widest.size(); ++column)
        table->setColumnWidth(column, metrics.horizontalAdvance(widest.at(column)) + 16);
    // A view does not take ownership of a delegate, so the table is given as its parent.
    table->setItemDelegateForColumn(TrafficModel::COL_MODULE, new ElideMiddleDelegate(table));
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TrafficView::showDetail);
    // The rows of frames the record dropped go, the selected one with them.
    connect(filter, &QAbstractItemModel::rowsRemoved, this, [this] { showDetail(table->currentIndex()); });
    // A reset drops the current index without a currentRowChanged signal, so the pane would keep
    // showing a frame that is gone.
    connect(filter, &QAbstractItemModel::modelReset, this, [this] { showDetail(QModelIndex()); });
}

// The index belongs to the filter, while detailAt() counts the model's rows: with the model's
// first row filtered out, row 0 here is row 1 there. Connected in attachTable() after the pane is
// made, so detail is set by then.
void TrafficView::showDetail(const QModelIndex &current)
{
    if (!current.isValid()) {
        detail->clear();
        return;
    }
    detail->showFields(model->detailAt(filter->mapToSource(current).row()));
}

// Brings the button and the mark in line with the button's checked state. It is safe to repeat,
// and runs at construction, on each toggle and when the palette changes.
void TrafficView::showPaused()
{
    const bool paused = pauseButton->isChecked();
    // The signs are drawn in the palette's own text colours, so that they read in a dark palette too.
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const QIcon pauseIcon(sign(Sign::Pause, palette().color(QPalette::ButtonText), size));
    const QIcon playIcon(sign(Sign::Play, palette().color(QPalette::ButtonText), size));
    // The button is as wide as its wider caption, so that nothing in the bar moves.
    int width = 0;
    // Tries on both looks to measure them, so the button's real icon and text have to be set again
    // after the loop.
    for (bool whenPaused : { true, false }) {
        pauseButton->setIcon(whenPaused ? playIcon : pauseIcon);
        pauseButton->setText(whenPaused ? tr("继续") : tr("暂停"));
        width = qMax(width, pauseButton->sizeHint().width());
    }
    pauseButton->setMinimumWidth(width);
    // The button shows what a click will do, so it carries the play sign during a pause; the mark
    // beside the count shows the state and keeps the pause sign.
    pauseButton->setIcon(paused ? playIcon : pauseIcon);
    pauseButton->setText(paused ? tr("继续") : tr("暂停"));
    // The mark lies on the dock's background, not on a button, hence the window's text colour.
    pausedIcon->setPixmap(sign(Sign::Pause, palette().color(QPalette::WindowText), size));
    pausedMark->setVisible(paused);
}

void TrafficView::changeEvent(QEvent *event)
{
    // The signs are pixmaps with the colour painted in, so a new palette means drawing them again.
    // The event can arrive before the constructor has made the button.
    if (event->type() == QEvent::PaletteChange && pauseButton)
        showPaused();
    QDockWidget::changeEvent(event);
}

// Runs on the timer, on showing the dock and on resuming.
void TrafficView::refresh()
{
    // Nothing moves during a pause, not even the removal of rows whose frames the recorder has
    // dropped. The model keeps its place in the sequence and continues from there later.
    if (pauseButton->isChecked())
        return;
    model->update();
    // Scrolling follows the update, so that it reaches the rows just added.
    if (followBox->isChecked())
        table->scrollToBottom();
    showCount();
}

// Takes texts instead of numbers, so that the constructor can measure the label with the same
// wording that showCount() displays.
QString TrafficView::countText(const QString &shown, const QString &all)
{
    return tr("显示 %1 帧，共 %2 帧").arg(shown, all);
}

void TrafficView::showCount()
{
    countLabel->setText(countText(QString::number(filter->rowCount()), QString::number(model->rowCount())));
}

// Reads through the filter, so the lines match the rows and the order on screen. The model ignores
// the column for this role, so column 0 will do.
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
    // There is no selection model until attachTable() has run, that is, before the view is first
    // shown.
    if (!table->selectionModel())
        return {};
    QModelIndexList rows = table->selectionModel()->selectedRows();
    // The selection lists rows in the order they were picked: clicking row 7 and then row 2 gives
    // 7, 2. Sorting restores the order of the table.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex &index : qAsConst(rows))
        lines << index.data(TrafficModel::LineRole).toString();
    return lines;
}

void TrafficView::copySelected()
{
    const QStringList lines = selectedLines();
    // With nothing selected the clipboard keeps what it holds. Otherwise the last line ends in a
    // newline too, so that pasted blocks follow on cleanly.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Saves the rows that pass the filter, as UTF-8 with a newline after each line: lines a and b
// become "a\nb\n". With no rows shown the file is written empty.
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

// Counts the packets before writing, so the number is set even when the write fails; packets must
// therefore point to an int. A capture without packets is still written as a file.
bool TrafficView::savePcapng(const QString &path, int *packets, QString *error) const
{
    QVector<PcapngCodec::Packet> capture;
    for (int row = 0; row < filter->rowCount(); ++row) {
        // frameAt() and rowAt() count the model's rows, so the filter's row has to be mapped
        // first.
        const int source = filter->mapToSource(filter->index(row, 0)).row();
        PcapngCodec::Packet packet;
        // Frames for which the codec makes no packet are skipped, so the count may be lower than
        // the number of rows shown.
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
    // An empty path means that no file was chosen; the remembered folder is then left as it was.
    if (path.isEmpty())
        return;
    // Remembered before the write, so a failed attempt also starts the next dialog in this folder.
    SessionSettings::setFolder(textDialog, path);
    QString error;
    // The rows are collected now, after the dialog has closed, so the file holds what the table
    // shows at this moment.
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
    // A failed write is reported first. A file that was written but holds no packets gets a notice
    // of its own, as it would otherwise look like a successful capture; success with packets is
    // silent.
    if (!savePcapng(path, &packets, &error))
        QMessageBox::warning(this, tr("错误"), tr("保存通信记录失败：%1").arg(error));
    else if (packets == 0)
        QMessageBox::information(this, tr("保存为pcapng"), tr("显示的记录中没有以太网帧，文件中没有数据包。"));
}

// Makes the main window taller when the dock appears at the bottom, so the form above keeps its
// height, and takes the same amount back when the dock goes. grownBy carries that amount between
// the two calls.
void TrafficView::keepFormRoom(bool visible)
{
    auto *window = qobject_cast<QMainWindow *>(parentWidget());
    // A floating dock, one at the side, or a maximized or full-screen window is not resized.
    // Forgetting the amount here keeps a later hide from shrinking a window whose layout has
    // changed since.
    if (!window || isFloating() || window->isMaximized() || window->isFullScreen()
        || window->dockWidgetArea(this) != Qt::BottomDockWidgetArea) {
        grownBy = 0;
        return;
    }
    // A second report of being visible finds grownBy set and does not grow the window again.
    if (visible && grownBy == 0) {
        const int wanted = sizeHint().height();
        const int room = window->screen()->availableGeometry().bottom() - window->frameGeometry().bottom();
        // Growth stops at the screen's usable bottom: 300 wanted with 200 free gives 200. A window
        // that already reaches below it has negative room, which becomes 0, and hiding then leaves
        // its size alone.
        grownBy = qMax(0, qMin(wanted, room));
        window->resize(window->width(), window->height() + grownBy);
    } else if (!visible && grownBy > 0) {
        window->resize(window->width(), window->height() - grownBy);
        grownBy = 0;
    }
}
