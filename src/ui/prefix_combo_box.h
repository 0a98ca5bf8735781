#pragma once
// A drop-down list with an editable text that completes what is typed.
//
// Typing selects the first item, from the top, that begins with the typed text
// (letter case ignored) and completes the text with the rest of that item,
// highlighted. Deleting, or text that begins no item, leaves no item selected
// (index -1) while the text shows what was typed. Picking from the list sets
// the text to the item. Losing the focus and Enter select nothing.
#include <QComboBox>
#include <QLineEdit>

namespace langset {

class PrefixComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit PrefixComboBox(QWidget* parent = nullptr);
    void showPopup() override;

private:
    void onTextEdited(const QString& text);
    void select(int index, const QString& text);
    bool itemHeightSet_ = false;
};

// The combo box's line edit, which tells a deletion from typing.
class PrefixLineEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
    bool deleting() const { return deleting_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool deleting_ = false;
};

}  // namespace langset
