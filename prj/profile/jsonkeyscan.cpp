// SPDX-License-Identifier: Apache-2.0
#include "prj/profile/jsonkeyscan.h"

#include <QSet>
#include <QString>

namespace {

// Walks JSON text once by recursive descent, collecting the path of each key repeated in its
// object and, on request, the place of each key met. run() enters value(), which goes by the first
// character to object(), array() or string(); the first two come back to value() for what they
// hold, with a longer path. All share one position, pos, that only moves forward: each leaves it
// just behind what it read. A false return ends the whole walk, but what was collected until then
// stays.
class Scanner
{
public:
    // Keys are listed into *keyPositions when it is given.
    explicit Scanner(const QByteArray &bytes, QList<JsonKeyScan::Key> *keyPositions = nullptr)
        : text(bytes)
        , positions(keyPositions)
    {
    }

    QStringList run()
    {
        // The result is dropped: after a stop halfway, found still holds the repeats met before
        // it.
        value(QString(), 0);
        return found;
    }

private:
    void skipSpace()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    bool at(char c)
    {
        // The blanks are passed even when the answer is false; after true, pos stands on c itself.
        skipSpace();
        return pos < text.size() && text[pos] == c;
    }

    static bool partOfNumberOrLiteral(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '+' || c == '-' || c == '.' || c == 'E';
    }

    // A string at pos (its opening quote), decoded into *out when out is given; false when it is not one.
    bool string(QString *out)
    {
        if (!at('"'))
            return false;
        ++pos;
        // Bytes are gathered and decoded together, because a character beyond ASCII spans several
        // of them.
        QByteArray raw;
        QString decoded;
        while (pos < text.size()) {
            const char c = text[pos++];
            if (c == '"') {
                if (out)
                    *out = decoded + QString::fromUtf8(raw);
                return true;
            }
            if (c != '\\') {
                if (out)
                    raw.append(c);
                continue;
            }
            if (pos >= text.size())
                return false;
            const char e = text[pos++];
            if (!out && e != 'u')
                continue;
            QChar plain;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                plain = QLatin1Char(e);
                break;
            case 'b':
                plain = QLatin1Char('\b');
                break;
            case 'f':
                plain = QLatin1Char('\f');
                break;
            case 'n':
                plain = QLatin1Char('\n');
                break;
            case 'r':
                plain = QLatin1Char('\r');
                break;
            case 't':
                plain = QLatin1Char('\t');
                break;
            case 'u': {
                bool ok = false;
                // A lax reading of the four digits is enough: a bad one makes the text no JSON for the parser.
                plain = QChar(text.mid(pos, 4).toUShort(&ok, 16));
                pos += 4;
                // Near the end mid() gives fewer than four digits, which may still convert; pos
                // beyond the text tells.
                if (!ok || pos > text.size())
                    return false;
                break;
            }
            default:
                return false;
            }
            if (out) {
                // The UTF-8 so far first, so that the characters keep their order.
                decoded += QString::fromUtf8(raw);
                raw.clear();
                decoded += plain;
            }
        }
        return false;
    }

    bool object(const QString &path, int depth)
    {
        ++pos;
        QSet<QString> keys;
        if (at('}')) {
            ++pos;
            return true;
        }
        for (;;) {
            QString key;
            if (!at('"'))
                return false;
            const int begin = pos;
            if (!string(&key))
                return false;
            // One past the closing quote: in {"a":1} the key runs from 1 to 4.
            const int end = pos;
            if (!at(':'))
                return false;
            ++pos;
            const QString keyPath = path.isEmpty() ? key : path + QLatin1Char('.') + key;
            if (positions)
                positions->append({ keyPath, begin, end });
            // keys belongs to this object alone, so the same name in two objects is no repeat. A
            // third occurrence finds its path listed already.
            if (keys.contains(key)) {
                if (!found.contains(keyPath))
                    found.append(keyPath);
            } else {
                keys.insert(key);
            }
            if (!value(keyPath, depth + 1))
                return false;
            if (at(',')) {
                ++pos;
                continue;
            }
            if (at('}')) {
                ++pos;
                return true;
            }
            return false;
        }
    }

    bool array(const QString &path, int depth)
    {
        ++pos;
        if (at(']')) {
            ++pos;
            return true;
        }
        for (int index = 0;; ++index) {
            if (!value(path + QStringLiteral("[%1]").arg(index), depth + 1))
                return false;
            if (at(',')) {
                ++pos;
                continue;
            }
            if (at(']')) {
                ++pos;
                return true;
            }
            return false;
        }
    }

    bool value(const QString &path, int depth)
    {
        skipSpace();
        // The outermost value has depth 0, so one at 64 is still read and one at 65 ends the scan.
        // This also bounds the recursion.
        if (pos >= text.size() || depth > JsonKeyScan::maxDepth)
            return false;
        const char c = text[pos];
        if (c == '{')
            return object(path, depth);
        if (c == '[')
            return array(path, depth);
        if (c == '"')
            return string(nullptr);
        // A number or a literal: its characters, whatever they are; the parser judges them.
        const int start = pos;
        while (pos < text.size() && partOfNumberOrLiteral(text[pos]))
            ++pos;
        // False when no character fitted, as for the missing value in {"a":}.
        return pos > start;
    }

    // A reference, not a copy: the bytes must outlive the scanner.
    const QByteArray &text;
    QList<JsonKeyScan::Key> *positions;
    int pos = 0;
    QStringList found;
};

} // namespace

QStringList JsonKeyScan::duplicateKeys(const QByteArray &text)
{
    return Scanner(text).run();
}

QList<JsonKeyScan::Key> JsonKeyScan::keys(const QByteArray &text)
{
    QList<Key> found;
    // The repeats run() returns are not needed here; the constructor's second argument fills the
    // list.
    Scanner(text, &found).run();
    return found;
}
