/*
 * Three ways to assemble a session, each relying on the owned port and pauser being declared
 * before the references and the link, so they exist before the link is built and outlive it.
 */
#include "session/box_session.h"

#include "link/serial_port.h"

namespace pellox {

// The member needs `this->` here, because the plain name is the pointer parameter, which may be
// null.
BoxSession::BoxSession(Pauser* pauser)
    : ownPort_(std::make_unique<SerialPort>()),
      ownPauser_(pauser ? nullptr : std::make_unique<SleepPauser>()),
      port(*ownPort_),
      pauser(pauser ? *pauser : *ownPauser_),
      link(port, this->pauser) {}

BoxSession::BoxSession(Pauser& pauser, Port& port)
    : port(port), pauser(pauser), link(port, pauser) {}

BoxSession::BoxSession(Pauser& pauser, ByteLine& line)
    : ownPort_(std::make_unique<SerialPort>()),
      port(*ownPort_),
      pauser(pauser),
      link(port, line, pauser) {}

BoxSession::~BoxSession() = default;

}  // namespace pellox
