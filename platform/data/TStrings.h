#pragma once
// A list of text lines with change notification, as the SQL of a query and the statements of an
// update object are kept: every change calls OnChange (once per BeginUpdate/EndUpdate block).

#include <QString>
#include <QStringList>

#include <functional>

namespace tavro::data {

class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    std::function<void()> OnChange;

    int Count() const { return static_cast<int>(lines_.size()); }
    const QString& operator[](int index) const { return lines_.at(index); }
    const QString& Strings(int index) const { return lines_.at(index); }
    void SetStrings(int index, const QString& line);
    const QStringList& Lines() const { return lines_; }

    // Every line followed by a line break.
    QString Text() const;
    // Replaces the lines by those of the text (split at line breaks).
    void SetText(const QString& text);
    TStrings& operator=(const QStringList& lines);
    void Assign(const QStringList& lines) { *this = lines; }

    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear();
    int IndexOf(const QString& line) const { return static_cast<int>(lines_.indexOf(line)); }

    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    void changed();
    QStringList lines_;
    int updating_ = 0;
    bool pending_ = false;
};

} // namespace tavro::data
