#include "ui/prefix_combo_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "form/list_typing.h"

namespace langset {

namespace {

// The open list's items are 16 pixels high, as designed.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kItemHeight);
        return size;
    }
    static constexpr int kItemHeight = 16;
};

// The design's list: a 1-pixel frame and a 16-pixel arrow button, as on the
// system it was drawn for. Qt's styles draw wider ones, which would cut the
// longest item ("Chinese GB18030") at the design's width.
class DesignComboStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control != CC_ComboBox) return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect all = option->rect;
        constexpr int kFrame = 1, kArrow = 16;
        switch (part) {
            case SC_ComboBoxArrow:
                return {all.right() - kFrame - kArrow + 1, all.top() + kFrame, kArrow, all.height() - 2 * kFrame};
            case SC_ComboBoxEditField:
                return {all.left() + kFrame, all.top() + kFrame, all.width() - 2 * kFrame - kArrow,
                        all.height() - 2 * kFrame};
            default:
                return QProxyStyle::subControlRect(control, option, part, widget);
        }
    }
};

QStyle* DesignStyle() {
    static DesignComboStyle* style = [] {
        auto* s = new DesignComboStyle;  // lives as long as the application's own style
        s->setParent(qApp);
        return s;
    }();
    return style;
}

}  // namespace

PrefixComboBox::PrefixComboBox(QWidget* parent) : QComboBox(parent) {
    setStyle(DesignStyle());
    setLineEdit(new PrefixLineEdit(this));
    // QComboBox selects again the item whose text equals the shown one when its
    // text box loses focus or gets Enter. Here only choosing, typing that
    // completes and deleting change the selection.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    // Qt's own completer would complete without telling the selected index apart.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, &PrefixComboBox::onTextEdited);
}

void PrefixComboBox::showPopup() {
    // The open list is made only when first shown: building it for each of the
    // window's six lists as the window opens would only delay the first frame.
    if (!itemHeightSet_) {
        setItemDelegate(new ItemHeightDelegate(this));
        itemHeightSet_ = true;
    }
    QComboBox::showPopup();
}

void PrefixComboBox::onTextEdited(const QString& text) {
    const auto* edit = static_cast<PrefixLineEdit*>(lineEdit());
    if (edit->deleting() || text.isEmpty()) {
        select(-1, text);
        return;
    }
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(itemText(i).toStdString());
    const int i = FirstItemBeginningWith(items, text.toStdString());
    if (i < 0) {
        select(-1, text);
        return;
    }
    const QString item = itemText(i);
    select(i, text + item.mid(text.size()));
    lineEdit()->setSelection(static_cast<int>(text.size()), static_cast<int>(item.size() - text.size()));
}

void PrefixComboBox::select(int index, const QString& text) {
    // Setting the index rewrites the text; put the typed one back.
    const int cursor = lineEdit()->cursorPosition();
    if (index != currentIndex()) setCurrentIndex(index);
    if (lineEdit()->text() != text) {
        const QSignalBlocker block(lineEdit());
        lineEdit()->setText(text);
    }
    lineEdit()->setCursorPosition(cursor);
}

void PrefixLineEdit::keyPressEvent(QKeyEvent* event) {
    deleting_ = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                event->matches(QKeySequence::Cut) || event->matches(QKeySequence::DeleteEndOfWord) ||
                event->matches(QKeySequence::DeleteStartOfWord);
    QLineEdit::keyPressEvent(event);
    deleting_ = false;
}

}  // namespace langset
