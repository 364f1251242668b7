#pragma once

#include <QSortFilterProxyModel>

namespace tesselink {

// What a file dialog lists when it asks for a program: folders to look in and the files this
// user may run, nothing else. Programs carry no extension of their own, so no name pattern can
// do it; and the dialog's own permission filters hide every readable or writable file as soon
// as one of them is set, so they cannot either. Sits between the dialog and its file system
// model (QFileDialog::setProxyModel).
class ProgramFileFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
};

}  // namespace tesselink
