#include "ui/confdevui.h"

ConfDevUI::ConfDevUI(QWidget *parent)
    : QMainWindow(parent)
{
}
