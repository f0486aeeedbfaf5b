#pragma once
// setThen: the body of a property setter whose field takes the value and
// whose object then brings itself up to date in one step (repaints, lays out
// or rebuilds what shows the property). Setters that compare the value with
// the field, or do more than one step, keep their own bodies.
#include <utility>

template <class T, class V, class F>
void setThen(T& Field, V&& Value, F&& Then) {
    Field = std::forward<V>(Value);
    std::forward<F>(Then)();
}
