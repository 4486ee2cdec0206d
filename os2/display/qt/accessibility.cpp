// What assistive technology is told beyond what Qt's widgets say themselves:
// a window of ours on the desktop is a dialog (a plain QWidget reads as a
// filler, and a screen reader then speaks only its title).
#include <QAccessibleWidget>

#include "os2/display/qt/qtint.h"

namespace qtd {
namespace {

QAccessibleInterface *Factory(const QString &, QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (w == nullptr || !w->isWindow() || o->metaObject() != &QWidget::staticMetaObject) return nullptr;
    Mirror *m = MirrorOf(w);
    if (m == nullptr) return nullptr;
    return new QAccessibleWidget(w, QAccessible::Dialog);
}

}  // namespace

void InstallAccessibility()
{
    static bool fDone = false;
    if (!fDone) QAccessible::installFactory(Factory);
    fDone = true;
}

}  // namespace qtd
