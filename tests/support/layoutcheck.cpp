// SPDX-License-Identifier: Apache-2.0
#include "tests/support/layoutcheck.h"

#include "ui/ipaddrvalidator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>

namespace {

// Sizes are in pixels, width first, as in: okButton "Apply" needs 60x24, has 48x24.
QString describe(const QWidget *w, const QString &text, const QSize &needed, const QSize &given)
{
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(w->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(given.width())
        .arg(given.height());
}

// Both directions must fit; an exact match is enough.
bool fits(const QSize &needed, const QSize &given)
{
    return needed.width() <= given.width() && needed.height() <= given.height();
}

// TextShowMnemonic leaves the shortcut marker out of the measure: "&Open" is as wide as "Open".
// Line breaks count, so a text of two lines needs twice the height.
QSize textSize(const QWidget *w, const QString &text)
{
    return w->fontMetrics().size(Qt::TextShowMnemonic, text);
}

void checkLabel(const QLabel *label, QStringList *out)
{
    // Wrapped and rich text have no single size that plain font metrics could give, so such labels
    // are passed over.
    if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
        return;
    const QSize needed = textSize(label, label->text());
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // QLabel's indent is -1 until one is set; taken as it is, it would add a pixel to the room.
    const int indent = qMax(label->indent(), 0);
    const QSize given(room.width() - indent, room.height());
    if (!fits(needed, given))
        out->append(describe(label, label->text(), needed, given));
}

// A button needs the room its style puts around the text, as its size hint measures it, without the
// smallest width some styles give every button whatever its text.
void checkButton(const QAbstractButton *button, QStringList *out)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton opt;
    // Copies the widget's state, font metrics and palette, so the style answers for this very
    // button.
    opt.initFrom(button);
    opt.text = button->text();
    // The type decides what the style adds: a check box or radio button needs room for its
    // indicator, a push button for its frame. Other buttons are measured as push buttons.
    QStyle::ContentsType type = QStyle::CT_PushButton;
    if (qobject_cast<const QCheckBox *>(button))
        type = QStyle::CT_CheckBox;
    else if (qobject_cast<const QRadioButton *>(button))
        type = QStyle::CT_RadioButton;
    else if (auto *push = qobject_cast<const QPushButton *>(button)) {
        // Some styles draw a wider frame around default and auto-default buttons, so both flags
        // must be passed on.
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
    }
    const QSize text = textSize(button, button->text());
    // Far wider than any smallest button width, so what the style adds to it is padding alone. If
    // a text is 40 wide and the style answers 1024 for 1000, the padding is 24 and the button
    // needs 64.
    const int wide = 1000;
    const QSize padded = button->style()->sizeFromContents(type, &opt, QSize(wide, text.height()), button);
    const QSize needed(text.width() + padded.width() - wide, padded.height());
    if (!fits(needed, button->size()))
        out->append(describe(button, button->text(), needed, button->size()));
}

// The style sizes the title's place from the text itself; what a layout can cut is that place.
void checkGroupTitle(const QGroupBox *group, QStringList *out)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(group);
    opt.text = group->title();
    // The frame is asked for along with the label because a style may place the title in relation
    // to it.
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    opt.textAlignment = group->alignment();
    const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
    // The room given is the part of the title's place inside the box: a title 120 wide starting at
    // x 8 in a box 100 wide keeps 92.
    if (!group->rect().contains(label))
        out->append(describe(group, group->title(), label.size(), label.intersected(group->rect()).size()));
}

// The current item is drawn into the edit field, one pixel in from each side.
void checkComboItems(const QComboBox *box, QStringList *out)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    // Whether the box is editable or framed can move the edges of the edit field, so both are set
    // before the style is asked.
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    const QSize given(field.width() - 2, field.height());
    // Every item is measured, not just the current one, since the user may choose any of them. One
    // box can therefore add several entries.
    for (int i = 0; i < box->count(); ++i) {
        const QSize needed(box->fontMetrics().horizontalAdvance(box->itemText(i)), box->fontMetrics().height());
        if (!fits(needed, given))
            out->append(describe(box, box->itemText(i), needed, given));
    }
}

// QLineEdit keeps two pixels of margin on each side of its text inside the frame.
QSize lineEditRoom(const QLineEdit *edit)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    // An edit without a frame loses no room to one, so its line width is zero.
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins m = edit->textMargins();
    // The 4 is the two pixels on each side: contents 100 wide without text margins leave 96 for
    // the text.
    return QSize(contents.width() - m.left() - m.right() - 4, contents.height() - m.top() - m.bottom());
}

// owner is the widget the message names: for a spin box the box itself, not the line edit inside
// it.
void checkFixedText(const QLineEdit *edit, const QWidget *owner, const QString &text, QStringList *out)
{
    const QSize needed(edit->fontMetrics().horizontalAdvance(text), edit->fontMetrics().height());
    const QSize given = lineEditRoom(edit);
    if (!fits(needed, given))
        out->append(describe(owner, text, needed, given));
}

void checkSpinBox(const QAbstractSpinBox *box, QStringList *out)
{
    // Stays empty for spin boxes that are neither QSpinBox nor QDoubleSpinBox, such as date edits,
    // which are then skipped.
    QString widest;
    if (auto *spin = qobject_cast<const QSpinBox *>(box))
        widest = spin->prefix() + QString::number(spin->maximum()) + spin->suffix();
    else if (auto *dspin = qobject_cast<const QDoubleSpinBox *>(box)) {
        QLocale locale = box->locale();
        // Group separators are left out of the measure: with two decimals a maximum of 12345
        // counts as "12345.00".
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
        widest = dspin->prefix() + locale.toString(dspin->maximum(), 'f', dspin->decimals()) + dspin->suffix();
    }
    if (widest.isEmpty())
        return;
    // The text is drawn in the line edit the spin box owns, so the room is measured there, clear
    // of the arrows.
    checkFixedText(box->findChild<QLineEdit *>(), box, widest, out);
}

} // namespace

QFont LayoutCheck::desktopFont()
{
    return QFont(QApplication::font().family(), 10);
}

// root must be shown before the call, and its layout done: the checks read actual sizes. root
// itself is not checked, only the widgets below it.
QStringList LayoutCheck::clippedTexts(const QWidget *root)
{
    QStringList out;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (const QWidget *w : widgets) {
        // isVisible() is also false when an ancestor is hidden, so pages not on show are left out.
        if (!w->isVisible())
            continue;
        if (auto *label = qobject_cast<const QLabel *>(w))
            checkLabel(label, &out);
        else if (auto *button = qobject_cast<const QAbstractButton *>(w))
            checkButton(button, &out);
        else if (auto *group = qobject_cast<const QGroupBox *>(w))
            checkGroupTitle(group, &out);
        else if (auto *box = qobject_cast<const QComboBox *>(w))
            checkComboItems(box, &out);
        else if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            checkSpinBox(spin, &out);
        else if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
            // Only address fields have a known widest text; the ones inside spin and combo boxes are theirs.
            if (qobject_cast<const IpAddrValidator *>(edit->validator()))
                checkFixedText(edit, edit, QStringLiteral("255.255.255.255"), &out);
        }
    }
    return out;
}

QStringList LayoutCheck::clippedCells(const QTableView *table)
{
    QStringList out;
    const QAbstractItemModel *model = table->model();
    // The viewport excludes the row header and any vertical scroll bar, so this is the width left
    // for columns.
    const int shown = table->viewport()->width();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        // Relative to the viewport and moved by scrolling: a column scrolled off to the left has a
        // negative position.
        const int left = table->columnViewportPosition(column);
        const int width = table->columnWidth(column);
        const QString header = model->headerData(column, Qt::Horizontal).toString();
        // With 400 pixels shown, a column at 300 that is 120 wide ends at 420 and is reported.
        if (left < 0 || left + width > shown)
            out.append(QStringLiteral("%1 column \"%2\" at %3..%4 outside 0..%5")
                           .arg(table->objectName(), header)
                           .arg(left)
                           .arg(left + width)
                           .arg(shown));
        // Goes by the model, so rows scrolled out of sight are checked too.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            // The hint comes from the delegate, so it includes the margins around the text and not
            // just the text's width.
            const int needed = table->sizeHintForIndex(index).width();
            if (!text.isEmpty() && needed > width)
                out.append(QStringLiteral("%1 cell %2,%3 \"%4\" needs %5, has %6")
                               .arg(table->objectName())
                               .arg(row)
                               .arg(column)
                               .arg(text)
                               .arg(needed)
                               .arg(width));
        }
    }
    return out;
}

// One entry per widget at most, even when both its parent and the viewport cut it; the message
// then names the parent.
QStringList LayoutCheck::cutWidgets(const QWidget *root, const QWidget *viewport)
{
    QStringList out;
    const QRect shown = viewport->rect();
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (const QWidget *w : widgets) {
        // Windows are placed on the screen, not in a parent. Qt gives its own inner widgets names
        // starting with "qt_". Past this line w has a parent, which the code below relies on.
        if (!w->isVisible() || w->isWindow() || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        // Goes through screen coordinates because w need not be a descendant of viewport.
        const QRect inViewport(viewport->mapFromGlobal(w->mapToGlobal(QPoint())), w->size());
        // geometry() is in the parent's coordinates, as is the parent's own rect(), so the two
        // compare directly.
        const bool insideParent = w->parentWidget()->rect().contains(w->geometry());
        if (!insideParent || !shown.contains(inViewport))
            out.append(QStringLiteral("%1 at %2,%3 %4x%5 outside %6")
                           .arg(w->objectName())
                           .arg(inViewport.x())
                           .arg(inViewport.y())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(insideParent ? QStringLiteral("the shown area") : w->parentWidget()->objectName()));
    }
    return out;
}
