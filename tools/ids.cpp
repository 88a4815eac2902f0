// d2 ids: the identifiers each expression uses (the root name of every
// variable reference), sorted, and whether it refers to a field with a dot.
#include "d2.hpp"

#include <data2/core/queries.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

namespace d2 {

Subcommand add_ids(CLI::App& d2) {
  return add_per_expression(
      d2, "ids", "Print the identifiers each expression uses, sorted, one line per expression",
      [](Session& s, Where const& where, std::string const&, data2::core::Expr const& e) {
        data2::core::IdSet ids;
        data2::core::UsedIds()(e, ids);
        std::vector<std::string_view> names;
        names.reserve(ids.size());
        for (dorn::ZelId const& id : ids) names.push_back(id.view());
        std::sort(names.begin(), names.end());
        if (s.json()) {
          Json j = Session::place(where);
          j["identifiers"] = names;
          j["dotted"] = data2::core::contains_dot_referencing(e);
          return s.emit(j);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
          if (i != 0) s.out() << ' ';
          s.out() << names[i];
        }
        s.out() << '\n';
      });
}

}  // namespace d2
