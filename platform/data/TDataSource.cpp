/*
 * Registers a data source with its dataset, and takes it off again when it moves to another
 * dataset or is destroyed.
 */
#include "TDataSource.h"

#include "TDataSet.h"

namespace tavro::data {

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource() {
    if (dataSet_)
        dataSet_->detachDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->detachDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->attachDataSource(this);
    emit activeChanged();
    emit dataChanged();
}

void TDataSource::dataSetDestroyed() {
    // No detach here: the dataset is still walking its list of sources.
    dataSet_ = nullptr;
    emit activeChanged();
}

} // namespace tavro::data
