#pragma once
// Small attribute kinds and helpers shared by the tests of the attribute module: stand-ins
// for kinds whose real form is not what a test is about.

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "has/player.h"
#include "has/reset.h"
#include "text/tree/tree.h"

namespace testing_support {

// A Reset that only answers Unique (and Spawnable, its opposite); it queues nothing.
class FakeReset final : public attr::Kind<has::Reset> {
 public:
  explicit FakeReset(bool unique) : Kind(false), unique_(unique) {}
  void Schedule() override {}
  void Abort() override {}
  void Suspend() override {}
  void Resume() override {}
  std::shared_ptr<attr::Thing> Spawn() override { return nullptr; }
  bool Spawnable() const override { return !unique_; }
  bool Unique() const override { return unique_; }
  void Spawned() override {}
  bool IsSpawned() const override { return false; }
  bool Wait() const override { return false; }
  has::AttributePtr Copy() const override { return std::make_shared<FakeReset>(unique_); }
  text::tree::Node* Dump(text::tree::Node* node) const override { return node; }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "attr::FakeReset"; }

 private:
  bool unique_;
};

// The line an attribute dumps for itself.
inline std::string DumpLine(const has::Attribute& attribute) {
  text::tree::Tree tree;
  return attribute.Dump(tree.Branch())->text();
}

// Everything an attribute dumps, rendered with the default tree settings.
inline std::string DumpLines(const has::Attribute& attribute) {
  text::tree::Tree tree;
  attribute.Dump(tree.Branch());
  return tree.Render();
}

}  // namespace testing_support
