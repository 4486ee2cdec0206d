// The keyboard: keys the model hears as virtual keys, and the page keys of
// the notebook.
#include <QKeyEvent>

#include "os2/display/qt/qtint.h"

namespace qtd {

USHORT VirtualKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return VK_ESC;
    case Qt::Key_Return: return VK_NEWLINE;
    case Qt::Key_Enter: return VK_ENTER;
    default: return 0;
    }
}

USHORT Modifiers(Qt::KeyboardModifiers m)
{
    return static_cast<USHORT>(((m & Qt::ShiftModifier) ? KC_SHIFT : 0) | ((m & Qt::ControlModifier) ? KC_CTRL : 0) |
                               ((m & Qt::AltModifier) ? KC_ALT : 0));
}

// Ctrl+Tab / Ctrl+PgDn and Ctrl+Shift+Tab / Ctrl+PgUp turn the notebook the
// key was pressed in (or the one in that window) to the next or previous page.
bool TurnPageByKey(QWidget *w, QKeyEvent *e)
{
    if (!(e->modifiers() & Qt::ControlModifier) || (e->modifiers() & Qt::AltModifier)) return false;
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Tab: step = (e->modifiers() & Qt::ShiftModifier) ? -1 : 1; break;
    case Qt::Key_Backtab: step = -1; break;
    case Qt::Key_PageDown: step = 1; break;
    case Qt::Key_PageUp: step = -1; break;
    default: return false;
    }
    NotebookWidget *nb = nullptr;
    for (QWidget *p = w; p != nullptr && nb == nullptr; p = p->parentWidget()) nb = dynamic_cast<NotebookWidget *>(p);
    if (nb == nullptr) {
        const QList<QWidget *> all = w->window()->findChildren<QWidget *>();
        for (QWidget *c : all)
            if ((nb = dynamic_cast<NotebookWidget *>(c)) != nullptr) break;
    }
    Mirror *m = nb ? MirrorOf(nb) : nullptr;
    int n = nb ? static_cast<int>(nb->ids.size()) : 0;
    if (m == nullptr || n == 0) return false;
    int next = (nb->tabs.currentIndex() + step + n) % n;
    HWND h = m->hwnd;
    ULONG id = nb->ids[static_cast<size_t>(next)];
    Act([h, id] { PmActTurnPage(h, id); }, h);
    return true;
}

}  // namespace qtd
