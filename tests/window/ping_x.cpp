// Asks an X window whether its program still answers, as a desktop does before it offers to end
// a program (GNOME's "Force Quit"): sends it _NET_WM_PING and waits for the program's event
// loop to send the ping back to the root window. Prints how long the answer took. With --fecha,
// asks the window to close instead (WM_DELETE_WINDOW, as a title bar's close button does) and
// waits for nothing.
//
//   ping_x WINDOW [LIMIT_MS]   # WINDOW in decimal or 0x hex (xdotool's); LIMIT_MS 30000
//   ping_x --fecha WINDOW
//
// Exit status: 0 answered (or asked), 1 no answer within the limit, 2 wrong use or no X
// display.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

xcb_atom_t Atomo(xcb_connection_t *x, const char *nome) {
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
      xcb_intern_atom_reply(
          x, xcb_intern_atom(x, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr),
      &std::free);
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A window's request that the root's redirection brought here, carried out as it was asked: a
// program that maps or moves a window meanwhile sees no difference.
void PassaAdiante(xcb_connection_t *x, const xcb_generic_event_t *e) {
  switch (e->response_type & 0x7F) {
    case XCB_MAP_REQUEST:
      xcb_map_window(x, reinterpret_cast<const xcb_map_request_event_t *>(e)->window);
      break;
    case XCB_CONFIGURE_REQUEST: {
      const auto *c = reinterpret_cast<const xcb_configure_request_event_t *>(e);
      uint32_t valores[7];
      int n = 0;
      const std::pair<uint16_t, uint32_t> campos[] = {
          {XCB_CONFIG_WINDOW_X, static_cast<uint32_t>(c->x)},
          {XCB_CONFIG_WINDOW_Y, static_cast<uint32_t>(c->y)},
          {XCB_CONFIG_WINDOW_WIDTH, c->width},
          {XCB_CONFIG_WINDOW_HEIGHT, c->height},
          {XCB_CONFIG_WINDOW_BORDER_WIDTH, c->border_width},
          {XCB_CONFIG_WINDOW_SIBLING, c->sibling},
          {XCB_CONFIG_WINDOW_STACK_MODE, c->stack_mode}};
      for (const auto &[bit, valor] : campos)
        if ((c->value_mask & bit) != 0) valores[n++] = valor;
      xcb_configure_window(x, c->window, c->value_mask, valores);
      break;
    }
    case XCB_CIRCULATE_REQUEST: {
      const auto *c = reinterpret_cast<const xcb_circulate_request_event_t *>(e);
      xcb_circulate_window(x, c->place, c->window);
      break;
    }
    default:
      return;
  }
  xcb_flush(x);
}

}  // namespace

int main(int argc, char **argv) {
  const bool fecha = argc > 1 && std::string(argv[1]) == "--fecha";
  if (fecha) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    static_cast<void>(std::fprintf(stderr, "usage: ping_x [--fecha] WINDOW [LIMIT_MS]\n"));
    return 2;
  }
  const auto janela = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  const long limite = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 30000;
  int tela = 0;
  xcb_connection_t *x = xcb_connect(nullptr, &tela);
  if (xcb_connection_has_error(x) != 0) {
    static_cast<void>(std::fprintf(stderr, "ping_x: no X display\n"));
    return 2;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x));
  for (int i = 0; i < tela; ++i) xcb_screen_next(&it);
  const xcb_window_t raiz = it.data->root;
  const xcb_atom_t protocolos = Atomo(x, "WM_PROTOCOLS");
  const xcb_atom_t ping = Atomo(x, "_NET_WM_PING");
  const xcb_atom_t apaga = Atomo(x, "WM_DELETE_WINDOW");

  // The answer goes to the root window with the masks of a window manager, and the X server
  // hands such an event to the one client that redirects the root's children: this one for its
  // short life (no window manager runs on the tests' display; with one, this fails to start).
  // Meanwhile it lets every request it is handed through as asked (PassaAdiante).
  const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> recusa(
      xcb_request_check(x,
                        xcb_change_window_attributes_checked(x, raiz, XCB_CW_EVENT_MASK, &mascara)),
      &std::free);
  if (recusa) {
    static_cast<void>(
        std::fprintf(stderr, "ping_x: another client manages the windows of this display\n"));
    return 2;
  }

  xcb_client_message_event_t pedido{};
  pedido.response_type = XCB_CLIENT_MESSAGE;
  pedido.format = 32;
  pedido.window = janela;
  pedido.type = protocolos;
  pedido.data.data32[0] = fecha ? apaga : ping;
  pedido.data.data32[1] = XCB_CURRENT_TIME;
  pedido.data.data32[2] = janela;
  const auto inicio = std::chrono::steady_clock::now();
  xcb_send_event(x, 0, janela, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&pedido));
  xcb_flush(x);
  if (fecha) {
    const bool erro = xcb_connection_has_error(x) != 0;
    xcb_disconnect(x);
    return erro ? 2 : 0;
  }

  const auto fim = inicio + std::chrono::milliseconds(limite);
  for (;;) {
    while (xcb_generic_event_t *e = xcb_poll_for_event(x)) {
      const bool resposta = (e->response_type & 0x7F) == XCB_CLIENT_MESSAGE && [&] {
        const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
        return m->window == raiz && m->type == protocolos && m->data.data32[0] == ping &&
               m->data.data32[2] == janela;
      }();
      PassaAdiante(x, e);
      std::free(e);
      if (resposta) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - inicio)
                            .count();
        static_cast<void>(std::printf("%lld\n", static_cast<long long>(ms)));
        xcb_disconnect(x);
        return 0;
      }
    }
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
                           fim - std::chrono::steady_clock::now())
                           .count();
    if (falta <= 0 || xcb_connection_has_error(x) != 0) break;
    pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
    static_cast<void>(poll(&p, 1, static_cast<int>(falta)));
  }
  static_cast<void>(
      std::fprintf(stderr, "ping_x: no answer from window %s within %ld ms\n", argv[1], limite));
  xcb_disconnect(x);
  return 1;
}
