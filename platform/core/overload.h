#pragma once

// A visitor made of lambdas, one for each alternative of a std::variant:
// std::visit(core::Overload{[](int) {...}, [](const QString &) {...}}, v).

namespace core {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

} // namespace core
