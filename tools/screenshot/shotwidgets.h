// SPDX-License-Identifier: Apache-2.0
#ifndef SHOTWIDGETS_H
#define SHOTWIDGETS_H

#include <QApplication>
#include <QWidget>

// How the screenshot drivers find the widgets they drive: by object name, as a user finds them by caption.
namespace ShotWidgets {

inline QWidget *topLevel(const char *objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(objectName) && w->isVisible())
            return w;
    }
    return nullptr;
}

template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!w)
        qFatal("screenshot: no widget %s", name);
    return w;
}

} // namespace ShotWidgets

#endif // SHOTWIDGETS_H
