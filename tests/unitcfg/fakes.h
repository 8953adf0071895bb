// The world around the configurator's logic: one serial port with an optional scripted unit
// behind it, message boxes that are only recorded, a clock that stands still.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/serialline.h"
#include "qv8t/protocol/frame.h"

namespace qv8t::unitcfg::test {

inline QByteArray Frame(const protocol::Bytes& message) {
    const std::string text = protocol::EncodeFrame(message);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The decoded requests in what was written, without their LRC.
inline std::vector<protocol::Bytes> Requests(const QByteArray& written) {
    std::vector<protocol::Bytes> out;
    for (const QByteArray& part : written.split('\n')) {
        if (!part.startsWith(':') || !part.endsWith('\r')) continue;
        const protocol::DecodedFrame f = protocol::DecodeFrame(part.mid(1, part.size() - 2).toStdString());
        out.emplace_back(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(f.n) - 1);
    }
    return out;
}

// A file's bytes; none when it cannot be read.
inline QByteArray FileContent(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ports of the machine: any name in `existing` opens unless another program holds it.
class FakeLine : public common::SerialLine {
public:
    bool Open(const QString& portName, int baud) override {
        Close();
        ++opens;
        lastBaud = baud;
        if (!existing.contains(portName) || heldElsewhere.contains(portName)) return false;
        name = portName;
        return true;
    }
    void Close() override { name.clear(); }
    bool IsOpen() const override { return !name.isEmpty(); }
    QByteArray Read(int maxBytes) override {
        const QByteArray chunk = unread.left(maxBytes);
        unread.remove(0, chunk.size());
        return chunk;
    }
    qint64 Write(const QByteArray& bytes) override {
        if (name.isEmpty() || acceptWrites == 0) return -1;
        if (acceptWrites > 0) --acceptWrites;
        written += bytes;
        if (unit) Arrive(unit(bytes));
        return bytes.size();
    }
    void SetDataArrived(std::function<void()> onData) override { dataArrived = std::move(onData); }

    // The unit sends `bytes`: they wait in the driver and the port reports them.
    void Arrive(const QByteArray& bytes) {
        if (bytes.isEmpty() || name.isEmpty()) return;
        unread += bytes;
        if (dataArrived) dataArrived();
    }
    // What was written since the last call.
    QByteArray TakeWritten() { return std::exchange(written, {}); }

    QSet<QString> existing{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")};
    QSet<QString> heldElsewhere;
    QString name;
    int opens = 0;
    int lastBaud = 0;
    // Writes after this many more are refused by the driver (-1: every write goes out).
    int acceptWrites = -1;
    QByteArray unread, written;
    std::function<QByteArray(const QByteArray&)> unit;
    std::function<void()> dataArrived;
};

// Boxes that wait for the user are answered at once (`answerYes` to every question), with
// `whileModal` run while such a box would be open. Boxes of outside input wait for nobody: their
// questions are answered at once too, unless `holdQuestions` keeps them pending until Answer().
class FakePrompt : public common::Prompt {
public:
    void Information(const QString& text) override {
        information << text;
        Modal();
    }
    void Error(const QString& text) override {
        errors << text;
        Modal();
    }
    bool Question(const QString& text) override {
        questions << text;
        Modal();
        return answerYes;
    }
    void ErrorOnce(const QString& text) override { errorsOnce << text; }
    void InformationOnce(const QString& text) override { informationOnce << text; }
    void QuestionOnce(const QString& text, std::function<void(bool)> answered) override {
        questionsOnce << text;
        if (holdQuestions) {
            pending.push_back(std::move(answered));
        } else {
            answered(answerYes);
        }
    }
    // The user answers the oldest question still pending.
    void Answer(bool yes) {
        auto answered = std::move(pending.front());
        pending.erase(pending.begin());
        answered(yes);
    }

    int Count() const {
        return information.size() + errors.size() + questions.size() + errorsOnce.size() + informationOnce.size() +
               questionsOnce.size();
    }
    void Clear() {
        for (QStringList* list : {&information, &errors, &questions, &errorsOnce, &informationOnce, &questionsOnce}) list->clear();
    }

    bool answerYes = false;
    bool holdQuestions = false;
    std::function<void()> whileModal;
    QStringList information, errors, questions, errorsOnce, informationOnce, questionsOnce;
    std::vector<std::function<void(bool)>> pending;

private:
    void Modal() {
        if (whileModal) whileModal();
    }
};

class FakeClock : public common::Clock {
public:
    QDateTime Now() const override { return now; }
    QDateTime now{QDate(2026, 3, 15), QTime(14, 5, 9)};
};

}  // namespace qv8t::unitcfg::test
