/*
 * Keeps only folders and executable files in a file system model's listing.
 */
#include "app/program_file_filter.hpp"

#include <QFileSystemModel>

namespace tesselink {

bool ProgramFileFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // Any other source model keeps every row.
  if (files == nullptr) return true;
  const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
  return info.isDir() || (info.isFile() && info.isExecutable());
}

}  // namespace tesselink
