#include "ui/image_file_filters.h"

#include <QObject>

#include "image/image_format.h"
#include "ui/string_conversion.h"

namespace fw {

QStringList ImageFileFilters() {
  QStringList filters{QObject::tr("All Image Files (%1)").arg(Q(ImageNamePatterns()))};
  for (const ImageFormatInfo& format : ImageFormats())
    filters << QObject::tr("%1 Files (%2)")
                   .arg(QString::fromUtf8(format.m_pszName), Q(ImageNamePatterns(&format)));
  return filters;
}

}  // namespace fw
