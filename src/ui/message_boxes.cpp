#include "ui/message_boxes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace langset {

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

namespace {

void Run(QMessageBox& box, QWidget* parent) {
    box.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setMaximumWidth(screen->availableGeometry().width() / 2);
        box.adjustSize();
        box.move(screen->availableGeometry().center() - box.rect().center());
    }
    box.exec();
}

}  // namespace

void ShowPlainMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    Run(box, parent);
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QString(), ErrorBoxText(message), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    Run(box, parent);
}

}  // namespace langset
