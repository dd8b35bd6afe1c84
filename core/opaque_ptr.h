#pragma once
// An owning pointer to an object whose type only a folder above the owner knows: the deleter is
// taken where the object is made (a std::unique_ptr or std::make_unique converted, or a plain
// new), so the owner moves and frees it with the type left incomplete.

#include <cstddef>
#include <memory>

template <typename T>
class OpaqueDelete {
  public:
    // Deletes with `delete`; for pointers made where T is complete.
    OpaqueDelete() noexcept : destroy(&Delete) {}
    OpaqueDelete(std::default_delete<T>) noexcept : destroy(&Delete) {}
    // No deleter yet: an empty pointer held where T is incomplete (EmptyOpaquePtr).
    explicit OpaqueDelete(std::nullptr_t) noexcept {}

    void operator()(T* object) const { destroy(object); }

  private:
    static void Delete(T* object) {
        static_assert(sizeof(T) > 0, "an OpaquePtr is made where its type is complete");
        delete object;
    }

    void (*destroy)(T*) = nullptr;
};

template <typename T>
using OpaquePtr = std::unique_ptr<T, OpaqueDelete<T>>;

// An empty pointer that a folder below T's can hold (and later be given an object).
template <typename T>
OpaquePtr<T> EmptyOpaquePtr() {
    return OpaquePtr<T>(nullptr, OpaqueDelete<T>(nullptr));
}
