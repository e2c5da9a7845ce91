// SPDX-License-Identifier: Apache-2.0
#ifndef TRAFFICVIEW_H
#define TRAFFICVIEW_H

#include <QDockWidget>
#include <QString>
#include <QStringList>
#include <QTimer>

class QCheckBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTableView;
class TrafficDetailPane;
class TrafficFilter;
class TrafficModel;

// "通信记录": every frame the ports send and receive, one row each, docked below the form and shown from
// the View menu. The window records from its start, so the view shows what happened before it was
// opened, as far as the record reaches. The table takes new frames in batches every updateIntervalMs
// while it is shown and not paused, and follows the latest while asked to; filters by module, direction
// and result; shows the selected frame field by field in a detail pane; copies the selected rows and saves
// the shown ones as text lines, or their Ethernet frames as a pcapng capture. Secrets are masked in all.
class TrafficView : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int updateIntervalMs = 250;

    explicit TrafficView(QWidget *parent = nullptr);
    ~TrafficView() override;

    // The rows shown now, through the filter, as text lines, oldest first; the selected ones of them.
    QStringList shownLines() const;
    QStringList selectedLines() const;
    // What "保存为文本…" and "保存为pcapng…" write once a path is chosen; false with *error. The capture
    // holds the shown Ethernet frames; *packets counts them.
    bool saveText(const QString &path, QString *error) const;
    bool savePcapng(const QString &path, int *packets, QString *error) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void attachTable();
    void refresh();
    static QString countText(const QString &shown, const QString &all);
    void showCount();
    void showPaused();
    void showDetail(const QModelIndex &current);
    void copySelected();
    void chooseAndSaveText();
    void chooseAndSavePcapng();
    // The form keeps its room: docking the view makes the window taller, hiding it gives that back.
    void keepFormRoom(bool visible);

    TrafficModel *model;
    TrafficFilter *filter;
    QTableView *table;
    QSplitter *splitter;
    // Made when the view is first shown, with the table's model.
    TrafficDetailPane *detail;
    QLabel *countLabel;
    QWidget *pausedMark;
    QLabel *pausedIcon;
    QPushButton *pauseButton;
    QCheckBox *followBox;
    QTimer updateTimer;
    int grownBy = 0;
};

#endif // TRAFFICVIEW_H
