// A folder that refuses writes while the object lives, whoever runs the test: read-only for an
// ordinary user; for root, whom permissions do not stop, the folder is moved aside and a plain
// file takes its place. Put back as it was when the object goes.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>

namespace qv8t::test {

class UnwritableFolder {
public:
    explicit UnwritableFolder(QString path) : path_(std::move(path)), asRoot_(geteuid() == 0) {
        if (!asRoot_) {
            ok_ = QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        ok_ = QDir().rename(path_, Aside());
        QFile blocker(path_);
        ok_ = ok_ && blocker.open(QIODevice::WriteOnly);
    }
    ~UnwritableFolder() {
        if (!asRoot_) {
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return;
        }
        QFile::remove(path_);
        QDir().rename(Aside(), path_);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool Ok() const { return ok_; }

private:
    QString Aside() const { return path_ + QStringLiteral(".aside"); }

    QString path_;
    bool asRoot_;
    bool ok_ = false;
};

}  // namespace qv8t::test
