#pragma once
// The controls that the builder made for a page, by id. A page takes typed pointers from it
// once, right after building: a control that is missing or of another type than asked is a
// programming error raised there (std::logic_error), never a null pointer met later.
#include <QWidget>

#include <map>

namespace numdesk {

class ControlMap {
 public:
  // Keeps `control` under `id`; an id given twice is a programming error.
  void Add(int id, QWidget* control);
  // Null when there is none: for ids that arrive in messages.
  QWidget* Find(int id) const;
  // The control with `id`, which must be there.
  QWidget& At(int id) const;
  // The control with `id`, which must be there and be a T.
  template <typename T>
  T& As(int id) const {
    if (auto* typed = qobject_cast<T*>(&At(id))) return *typed;
    ThrowWrongType(id, T::staticMetaObject.className());
  }

 private:
  [[noreturn]] static void ThrowWrongType(int id, const char* wanted);

  std::map<int, QWidget*> controls_;
};

}  // namespace numdesk
