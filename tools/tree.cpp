// d2 tree: each expression's canonical text and its tree, one node a line and
// indented by depth, or in JSON as nested objects.
#include "d2.hpp"

#include <data2/core/op.hpp>
#include <data2/core/printer.hpp>

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace d2 {

namespace {

namespace core = data2::core;

// An expression is shown either as indented text or as nested JSON, and both walks keep an
// explicit stack, so deep nesting costs them heap memory rather than call stack. text_tree has to
// print in reading order: it pops an item, writes its line and pushes the children reversed.
// json_tree can visit nodes in whatever order they come off the stack, since each one carries a
// pointer to its place in the result. Both stacks hold plain pointers into the expression, which
// must stay alive and unchanged during the walk.
std::string op_name(core::op::Id id) {
  std::ostringstream os;
  os << id;
  return os.str();
}

// One line of the text tree still to be written: a node, a colon argument, a
// variable entry or a matrix row, and its depth.
struct Item {
  // Tells what node points to: an Expr for kExpr, a VarEntry for kEntry, a Row for kRow. For
  // kColon the pointer is not read, as a colon has no details to print.
  enum Kind { kExpr, kColon, kEntry, kRow } kind;
  // Not owned and without a type; the casts in text_tree are right only if kind and node are set
  // to match.
  void const* node;
  std::size_t depth;
};

void text_tree(std::ostream& os, core::Expr const& root) {
  std::vector<Item> stack{{Item::kExpr, &root, 1}};
  std::vector<Item> children;
  while (!stack.empty()) {
    // Copied before the pop, which destroys the element on the stack.
    Item const item = stack.back();
    stack.pop_back();
    // The vector is reused to save allocations. Without the clear, a leaf would push the previous
    // node's children a second time.
    children.clear();
    std::size_t const below = item.depth + 1;
    os << std::string(item.depth * 2, ' ');
    if (item.kind == Item::kColon) {
      os << "colon\n";
    } else if (item.kind == Item::kEntry) {
      auto const& entry = *static_cast<core::VarEntry const*>(item.node);
      os << "entry " << entry.id().view();
      // A missing argument list and an empty one are different things: the empty one prints as (0
      // arguments).
      if (!entry.arguments()) {
        os << " (no argument list)\n";
      } else {
        std::size_t const n = entry.arguments()->size();
        os << " (" << n << (n == 1 ? " argument)\n" : " arguments)\n");
        for (core::Argument const& a : *entry.arguments()) {
          if (auto const* x = core::get_if<core::Expr>(&a))
            children.push_back({Item::kExpr, x, below});
          else
            children.push_back({Item::kColon, &a, below});
        }
      }
    } else if (item.kind == Item::kRow) {
      os << "row\n";
      for (core::Expr const& x : static_cast<core::Row const*>(item.node)->exprs())
        children.push_back({Item::kExpr, &x, below});
    } else {
      core::visit(
          [&](auto const& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, dorn::NumberString>) {
              os << "number " << n.view() << '\n';
            } else if constexpr (std::is_same_v<T, core::StringExpr>) {
              os << "string " << n.text().string() << '\n';
            } else if constexpr (std::is_same_v<T, core::EndExpr>) {
              os << "end\n";
            } else if constexpr (std::is_same_v<T, core::OpExpr>) {
              os << "op " << op_name(n.id()) << " \"" << core::op::text(n.id()) << "\"\n";
              for (core::Expr const& x : n.operands()) children.push_back({Item::kExpr, &x, below});
            } else if constexpr (std::is_same_v<T, core::VarExpr>) {
              os << "var\n";
              for (core::VarEntry const& e : n.entries())
                children.push_back({Item::kEntry, &e, below});
            } else if constexpr (std::is_same_v<T, core::MatrixExpr>) {
              std::size_t const rows = n.rows().size();
              os << "matrix of " << rows << (rows == 1 ? " row\n" : " rows\n");
              for (core::Row const& r : n.rows()) children.push_back({Item::kRow, &r, below});
            } else if constexpr (std::is_same_v<T, core::UnitBindExpr>) {
              os << "unit binding '" << n.unitStr().view() << "'\n";
              children.push_back({Item::kExpr, &n.expr(), below});
            } else {
              // The last branch takes whatever type is left, so a new kind of node stops the build
              // here instead of being printed as a concrete value.
              static_assert(std::is_same_v<T, core::ConcreteValueExpr>);
              os << "concrete value " << n << '\n';
            }
          },
          *static_cast<core::Expr const*>(item.node));
    }
    // Reversed, so that the first child ends up on top: the operands of a + b are pushed as b, a
    // and popped as a, b. A child's own children then land above its next sibling, which keeps
    // each subtree together.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
}

// The same tree as nested JSON objects; each node fills the slot its parent
// made for it, so the walk needs no recursion.
Json json_tree(core::Expr const& root) {
  Json tree;
  // The slot pointers stay valid because each array gets its full size, and each object its keys,
  // before a pointer into it is pushed. Adding an element or key afterwards could move the slots
  // and leave pending pointers dangling.
  std::vector<std::pair<core::Expr const*, Json*>> stack{{&root, &tree}};
  while (!stack.empty()) {
    auto const [e, slot] = stack.back();
    stack.pop_back();
    Json& j = *slot;
    core::visit(
        [&](auto const& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, dorn::NumberString>) {
            j = {{"kind", "number"}, {"text", n.view()}};
          } else if constexpr (std::is_same_v<T, core::StringExpr>) {
            j = {{"kind", "string"}, {"text", n.text().string()}};
          } else if constexpr (std::is_same_v<T, core::EndExpr>) {
            j = {{"kind", "end"}};
          } else if constexpr (std::is_same_v<T, core::OpExpr>) {
            j = {{"kind", "op"}, {"op", op_name(n.id())}, {"token", core::op::text(n.id())}};
            // Parentheses choose the constructor that takes a count and a value: two operands give
            // [null, null], and each null is replaced when its operand is popped. Braces would
            // instead make a list holding the count and a null.
            Json& list = j["operands"] = Json(n.operands().size(), nullptr);
            for (std::size_t i = 0; i < n.operands().size(); ++i)
              stack.emplace_back(&n.operands()[i], &list[i]);
          } else if constexpr (std::is_same_v<T, core::VarExpr>) {
            j = {{"kind", "var"}};
            Json& entries = j["entries"] = Json(n.entries().size(), nullptr);
            for (std::size_t i = 0; i < n.entries().size(); ++i) {
              core::VarEntry const& entry = n.entries()[i];
              // The arguments stay null for an entry without an argument list, while an empty list
              // becomes an empty array, so a reader of the JSON can tell them apart.
              entries[i] = {{"name", entry.id().view()}, {"arguments", nullptr}};
              if (!entry.arguments()) continue;
              Json& args = entries[i]["arguments"] = Json(entry.arguments()->size(), nullptr);
              for (std::size_t k = 0; k < entry.arguments()->size(); ++k) {
                core::Argument const& a = (*entry.arguments())[k];
                // Only expressions wait on the stack; a colon has no children, so its object is
                // written at once.
                if (auto const* x = core::get_if<core::Expr>(&a))
                  stack.emplace_back(x, &args[k]);
                else
                  args[k] = {{"kind", "colon"}};
              }
            }
          } else if constexpr (std::is_same_v<T, core::MatrixExpr>) {
            j = {{"kind", "matrix"}};
            Json& rows = j["rows"] = Json(n.rows().size(), nullptr);
            for (std::size_t r = 0; r < n.rows().size(); ++r) {
              core::Row const& row = n.rows()[r];
              // A row is a plain array without a kind of its own: [1 2; 3 4] gives two arrays of
              // two nodes each.
              rows[r] = Json(row.exprs().size(), nullptr);
              for (std::size_t c = 0; c < row.exprs().size(); ++c)
                stack.emplace_back(&row.exprs()[c], &rows[r][c]);
            }
          } else if constexpr (std::is_same_v<T, core::UnitBindExpr>) {
            j = {{"kind", "unit binding"}, {"unit", n.unitStr().view()}, {"expr", nullptr}};
            stack.emplace_back(&n.expr(), &j["expr"]);
          } else {
            static_assert(std::is_same_v<T, core::ConcreteValueExpr>);
            std::ostringstream os;
            os << n;
            j = {{"kind", "concrete value"}, {"text", os.str()}};
          }
        },
        *e);
  }
  return tree;
}

}  // namespace

Subcommand add_tree(CLI::App& d2) {
  return add_per_expression(
      d2, "tree", "Print each expression's canonical text and its tree",
      [](Session& s, Where const& where, std::string const&, core::Expr const& e) {
        if (s.json()) {
          Json j = Session::place(where);
          j["text"] = core::to_string(e);
          j["tree"] = json_tree(e);
          return s.emit(j);
        }
        // The canonical text stands at the margin; the tree starts at depth 1, so its root is
        // indented by two spaces.
        s.out() << e << '\n';
        text_tree(s.out(), e);
      });
}

}  // namespace d2
