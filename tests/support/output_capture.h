#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

// Sends what this process (and the children it starts meanwhile) writes to a file descriptor,
// standard output by default, into a file of its own until text() or the end of the object.
class OutputCapture {
public:
    explicit OutputCapture(int fd = STDOUT_FILENO) : _fd(fd), _file(_dir.filePath(QStringLiteral("output")))
    {
        std::fflush(nullptr);
        if (_dir.isValid() && _file.open(QIODevice::ReadWrite)) {
            _saved = ::dup(_fd);
            ::dup2(_file.handle(), _fd);
        }
    }
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;
    ~OutputCapture() { restore(); }

    // Everything written so far; the capture ends here.
    QByteArray text()
    {
        restore();
        _file.seek(0);
        return _file.readAll();
    }

    // The lines of the capture that equal `line`, counted.
    qsizetype lines_equal_to(const QByteArray &line)
    {
        qsizetype count = 0;
        for (const QByteArray &each : text().split('\n'))
            count += each == line ? 1 : 0;
        return count;
    }

private:
    void restore()
    {
        if (_saved < 0)
            return;
        std::fflush(nullptr);
        ::dup2(_saved, _fd);
        ::close(_saved);
        _saved = -1;
    }

    int _fd;
    int _saved = -1;
    QTemporaryDir _dir;
    QFile _file;
};
