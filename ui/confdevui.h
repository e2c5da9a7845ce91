#ifndef CONFDEVUI_H
#define CONFDEVUI_H

#include <QMainWindow>

class ConfDevUI : public QMainWindow
{
    Q_OBJECT
public:
    explicit ConfDevUI(QWidget *parent = nullptr);
};

#endif // CONFDEVUI_H
