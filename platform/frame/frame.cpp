#include "platform/frame/frame.hpp"

namespace frame {
namespace {

Presenter g_presenter = nullptr;

}  // namespace

void set_presenter(Presenter presenter) {
    g_presenter = presenter;
}

void show() {
    if (g_presenter) g_presenter();
}

}  // namespace frame
