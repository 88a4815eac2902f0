// Message identifiers, localized messages and the exception that carries them.
// A message is a component, a key and an ordered argument list; its text comes
// from the foundation's catalog with the arguments substituted.
//
//   resource_core::BaseMsgID id("tarvon:common:data2:core:expr", "SyntaxError");
//   id.addArgument(std::string("1 +"));
//   throw dorn::MessageException(dorn::Message(id));   // what() names the key
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace resource_core {

using MsgArgument = std::variant<std::int64_t, std::string, std::u16string>;

class BaseMsgID {
 public:
  BaseMsgID() = default;
  BaseMsgID(std::string component, std::string key)
      : component_(std::move(component)), key_(std::move(key)) {}
  virtual ~BaseMsgID() = default;
  BaseMsgID(BaseMsgID const&) = default;
  BaseMsgID& operator=(BaseMsgID const&) = default;

  void setComponent(std::string c) { component_ = std::move(c); }
  void setKey(std::string k) { key_ = std::move(k); }
  // Out of line: inlined variant moves trip a false -Wmaybe-uninitialized in GCC 12.
  void addArgument(MsgArgument a);

  std::string const& component() const noexcept { return component_; }
  std::string const& key() const noexcept { return key_; }
  std::vector<MsgArgument> const& arguments() const noexcept { return arguments_; }

 private:
  std::string component_;
  std::string key_;
  std::vector<MsgArgument> arguments_;
};

}  // namespace resource_core

namespace fl::i18n {
// UTF-16 form of a UTF-8 byte text (bytes that are not valid UTF-8 are widened).
std::u16string to_ustring(char const* text);
std::u16string to_ustring(std::string const& text);
}  // namespace fl::i18n

namespace dorn {

class Message {
 public:
  explicit Message(resource_core::BaseMsgID id) : id_(std::move(id)) {}
  resource_core::BaseMsgID const& id() const noexcept { return id_; }
  // The catalog text with the arguments substituted; an unknown key renders as
  // "component:key(arg, ...)".
  void formattedMessage_(std::string& out) const;
  void formattedMessage_(std::u16string& out) const;
  std::string formatted() const {
    std::string s;
    formattedMessage_(s);
    return s;
  }

 private:
  resource_core::BaseMsgID id_;
};

class MessageException : public std::exception {
 public:
  explicit MessageException(Message message);
  // "<text> [<component>:<key>]"
  char const* what() const noexcept override;
  Message const& message() const noexcept { return state_->message; }
  std::string const& component() const noexcept { return state_->message.id().component(); }
  std::string const& key() const noexcept { return state_->message.id().key(); }
  std::vector<resource_core::MsgArgument> const& arguments() const noexcept {
    return state_->message.id().arguments();
  }

 private:
  struct State {
    Message message;
    std::string what;
  };
  std::shared_ptr<State const> state_;  // copying an exception never throws
};

// Failed access to a variant alternative.
class BadGet : public std::logic_error {
 public:
  explicit BadGet(std::string const& typeName) : std::logic_error("bad get: " + typeName) {}
};

namespace detail {
// The exception a caller throws when a dotted path has fewer identifiers than it needs.
MessageException id_path_too_short(std::size_t minimum, std::size_t actual);
}  // namespace detail

}  // namespace dorn
