#pragma once
// The link between a dataset and its data-aware controls: the dataset tells its data sources of
// every change, and the controls listen to these signals.

#include <QObject>
#include <QPointer>

namespace tavro::data {

class TDataSet;
class TField;

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // Called by the dataset when it is destroyed.
    void dataSetDestroyed();

signals:
    // The records changed as a whole (opened, posted, cancelled, deleted, updates cancelled).
    void dataChanged();
    // A field of the current record was set.
    void recordChanged(tavro::data::TField* field);
    // Browse, edit or insert.
    void stateChanged();
    // Another record became current.
    void scrolled();
    // Opened or closed.
    void activeChanged();
    // The dataset is about to post or to leave the record: controls holding typed text that has not
    // reached its field yet write it now.
    void updateData();

private:
    TDataSet* dataSet_ = nullptr;
};

} // namespace tavro::data
