#ifndef MODALBOXCLOSER_H
#define MODALBOXCLOSER_H

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Closes every message box the application opens, whenever it opens (the window's boxes run nested
// event loops and may appear while the test waits for something else), and remembers what each said.
class ModalBoxCloser : public QObject
{
    Q_OBJECT
public:
    struct Box
    {
        QString title;
        QString text;
        bool operator==(const Box &other) const
        {
            return title == other.title && text == other.text;
        }
    };

    explicit ModalBoxCloser(QObject *parent = nullptr);

    QList<Box> boxes() const;
    QStringList texts() const;
    void clear();

private:
    void closeOpenBoxes();

    QTimer pollTimer;
    QList<Box> seen;
};

char *toString(const ModalBoxCloser::Box &box);

#endif // MODALBOXCLOSER_H
