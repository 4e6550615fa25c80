#pragma once
// An image list built from image resources, each added twice in a row: image k of the resources
// has the indexes 2k and 2k + 1 (the definition grid shows index 0, the red cross, and index 2,
// the green tick). The images carry their own transparency.
#include <QIcon>
#include <QList>
#include <QString>

namespace kestrel {

class CBitmapImageList {
  public:
    // Appends an image resource (":/icons/tick.png").
    void AddBitmapId(const QString& resource) { m_resources.append(resource); }
    // Loads every image in order; an image that cannot be loaded is logged and left empty.
    QList<QIcon> Create() const;

  private:
    QList<QString> m_resources;
};

}  // namespace kestrel
