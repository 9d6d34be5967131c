#pragma once
// The engine's error value: a root cause of any error type, wrapped in context texts that
// callers add on the way out, and the result type built on it.
#include <concepts>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

// An error type: it has a display text and a debug form.
// (The members are checked first: testing movability of a type that converts to ErrorChain
// would ask again whether it converts.)
template <class E>
concept ErrorValue = requires(const E& error) {
  { error.text() } -> std::convertible_to<std::string>;
  { error.debug() } -> std::convertible_to<std::string>;
}
&&std::movable<E>;

// A failure described by a text alone.
struct MessageError {
  std::string message;
  std::string text() const { return message; }
  std::string debug() const;
};

class ErrorChain {
 public:
  template <class E>
  requires(!std::same_as<std::remove_cvref_t<E>, ErrorChain> && ErrorValue<E>)
      ErrorChain(E root)  // NOLINT(google-explicit-constructor): any error converts into a chain
      : root_(std::make_unique<Holder<std::decay_t<E>>>(std::move(root))) {}

  // A chain whose root cause is a plain text.
  static ErrorChain message(std::string text) { return ErrorChain(MessageError{std::move(text)}); }

  // Wraps the chain in one more context text (the new outermost cause).
  ErrorChain& context(std::string text) & {
    contexts_.push_back(std::move(text));
    return *this;
  }
  ErrorChain&& context(std::string text) && { return std::move(context(std::move(text))); }

  // Display texts of every cause, from the outermost context to the root cause.
  std::vector<std::string> causes() const;
  // The outermost cause's text.
  std::string text() const;
  std::string debug() const;

  // The root cause when it is of type E, else null.
  template <class E>
  const E* find() const {
    return static_cast<const E*>(root_->get(typeid(E)));
  }
  template <class E>
  bool holds() const {
    return find<E>() != nullptr;
  }
  // Takes the root cause out when it is of type E; consumes the chain either way.
  template <class E>
  std::optional<E> take() && {
    auto* value = static_cast<E*>(root_->get(typeid(E)));
    if (value == nullptr) return std::nullopt;
    return std::move(*value);
  }

 private:
  struct Cause {
    virtual ~Cause() = default;
    virtual std::string text() const = 0;
    virtual std::string debug() const = 0;
    virtual void* get(const std::type_info& type) = 0;
    const void* get(const std::type_info& type) const {
      return const_cast<Cause*>(this)->get(type);
    }
  };
  template <class E>
  struct Holder final : Cause {
    explicit Holder(E held) : value(std::move(held)) {}
    std::string text() const override { return value.text(); }
    std::string debug() const override { return value.debug(); }
    void* get(const std::type_info& type) override { return type == typeid(E) ? &value : nullptr; }
    E value;
  };

  std::unique_ptr<Cause> root_;
  std::vector<std::string> contexts_;  // innermost first
};

template <class T>
using Result = std::expected<T, ErrorChain>;

// The failure of a result: `return fail(IoError(...));`.
template <ErrorValue E>
std::unexpected<ErrorChain> fail(E error) {
  return std::unexpected<ErrorChain>(ErrorChain(std::move(error)));
}
inline std::unexpected<ErrorChain> fail(ErrorChain chain) {
  return std::unexpected<ErrorChain>(std::move(chain));
}
// The failure wrapped in one context text.
template <ErrorValue E>
std::unexpected<ErrorChain> fail(E error, std::string context) {
  return std::unexpected<ErrorChain>(ErrorChain(std::move(error)).context(std::move(context)));
}
inline std::unexpected<ErrorChain> fail(ErrorChain chain, std::string context) {
  return std::unexpected<ErrorChain>(std::move(chain).context(std::move(context)));
}

// Adds a context text to a failed result; the text is built only on failure.
template <class T, std::invocable F>
Result<T> with_context(Result<T>&& result, F&& make_text) {
  if (!result) result.error().context(std::string(std::forward<F>(make_text)()));
  return std::move(result);
}
template <class T>
Result<T> with_context(Result<T>&& result, std::string_view text) {
  if (!result) result.error().context(std::string(text));
  return std::move(result);
}

// Turns a result with a narrower error into a Result.
template <class T, ErrorValue E>
Result<T> chain(std::expected<T, E>&& result) {
  if (result) {
    if constexpr (std::is_void_v<T>)
      return {};
    else
      return std::move(*result);
  }
  return fail(std::move(result.error()));
}

}  // namespace platform
