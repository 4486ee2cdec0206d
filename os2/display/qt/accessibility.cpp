// What assistive technology is told beyond what Qt's widgets say themselves:
// a window of ours on the desktop is a dialog (a plain QWidget reads as a
// filler, and a screen reader then speaks only its title), and names spoken
// as words.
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

QString SpeechText(const QString &s)
{
    static const char16_t aLatin[] = u"aceopxyABCEHKMOPTX";
    static const char16_t aCyrillic[] = u"асеорхуАВСЕНКМОРТХ";
    auto fCyrillic = [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; };
    auto fLatin = [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); };
    QString out = s;
    for (qsizetype i = 0; i < out.size();) {
        if (!out[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        bool fCyr = false, fLat = false;
        for (; j < out.size() && out[j].isLetter(); ++j) fCyr |= fCyrillic(out[j]), fLat |= fLatin(out[j]);
        if (fCyr && fLat)
            for (qsizetype k = i; k < j; ++k)
                for (size_t n = 0; aLatin[n]; ++n)
                    if (out[k].unicode() == aLatin[n]) out[k] = QChar(aCyrillic[n]);
        i = j;
    }
    return out;
}

}  // namespace qtd
