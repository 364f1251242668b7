#pragma once

#include <QBoxLayout>
#include <QString>
#include <utility>

namespace tesselink {

// Creates a control owned by its Qt parent, which deletes it with itself; together with
// AddLayout, the one place where the window's controls and layouts are allocated.
template <typename Child, typename Parent, typename... Args>
Child* MakeChild(Parent* parent, Args&&... args) {
  return new Child(std::forward<Args>(args)..., parent);
}

// Gives a control or timer its design name ("EdX", "Timer2" ...), by which tests and style
// sheets find it; returns it.
template <typename Object>
Object* Named(Object* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// Creates a layout nested in `into`, which owns it.
template <typename Layout>
Layout* AddLayout(QBoxLayout* into) {
  auto* layout = new Layout;
  into->addLayout(layout);
  return layout;
}

}  // namespace tesselink
