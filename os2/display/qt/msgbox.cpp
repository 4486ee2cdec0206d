// Message boxes: shown until the model closes them; the user's answer goes
// back as an action.
#include <QAbstractButton>

#include "os2/display/qt/qtint.h"

namespace qtd {

void ShowMessageBox(ULONG idBox, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG flStyle)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flStyle & 0xF0) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    }
    using B = QMessageBox;
    static const std::pair<B::StandardButtons, B::StandardButton> aButtons[] = {
        {B::Ok, B::Ok},                              // MB_OK
        {B::Ok | B::Cancel, B::Cancel},              // MB_OKCANCEL
        {B::Retry | B::Cancel, B::Cancel},           // MB_RETRYCANCEL
        {B::Abort | B::Retry | B::Ignore, B::Abort}, // MB_ABORTRETRYIGNORE
        {B::Yes | B::No, B::No},                     // MB_YESNO
        {B::Yes | B::No | B::Cancel, B::Cancel},     // MB_YESNOCANCEL
        {B::Cancel, B::Cancel},                      // MB_CANCEL
        {B::Ok, B::Ok},                              // MB_ENTER
        {B::Ok | B::Cancel, B::Cancel},              // MB_ENTERCANCEL
    };
    ULONG kind = flStyle & 0xF;
    if (kind >= sizeof aButtons / sizeof aButtons[0]) kind = 0;
    QWidget *owner = nullptr;
    for (QWidget *w = Widget(hwndOwner); w != nullptr; w = w->parentWidget()) owner = w;
    if (owner && !owner->isVisible()) owner = nullptr;
    auto *box = new QMessageBox(icon, Text(pszTitle), Text(pszText), aButtons[kind].first, owner);
    box->setEscapeButton(aButtons[kind].second);
    box->setWindowModality(Qt::ApplicationModal);
    box->setObjectName(QString("quenrick-box-%1").arg(idBox));
    if (!QApplication::windowIcon().isNull()) box->setWindowIcon(QApplication::windowIcon());
    const bool fEnter = kind == 7 || kind == 8;
    QObject::connect(box, &QMessageBox::buttonClicked, [box, idBox, fEnter](QAbstractButton *b) {
        ULONG answer;
        switch (box->standardButton(b)) {
        case B::Ok: answer = fEnter ? MBID_ENTER : MBID_OK; break;
        case B::Cancel: answer = MBID_CANCEL; break;
        case B::Abort: answer = MBID_ABORT; break;
        case B::Retry: answer = MBID_RETRY; break;
        case B::Ignore: answer = MBID_IGNORE; break;
        case B::Yes: answer = MBID_YES; break;
        case B::No: answer = MBID_NO; break;
        default: answer = MBID_CANCEL; break;
        }
        Act([idBox, answer] { PmActAnswerMessageBox(idBox, answer); });
    });
    U().boxes[idBox] = box;
    MapChanged();
    box->show();
    box->raise();
    box->activateWindow();
}

void CloseMessageBox(ULONG idBox, ULONG)
{
    auto it = U().boxes.find(idBox);
    if (it == U().boxes.end()) return;
    it->second->hide();
    it->second->deleteLater();
    U().boxes.erase(it);
    MapChanged();
}

}  // namespace qtd
