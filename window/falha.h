// The one place where a failure that no handler catches is reported to the operator.
#pragma once

#include <exception>
#include <functional>

class QWidget;

// A modal box with the critical icon, the application's title and the failure's own message.
void RelataFalha(QWidget *janela, const std::exception &falha);

// Runs a handler's body; a failure stops the body where it happened and is reported, and the
// program goes on. Gives false when the body failed.
bool ExecutaTratador(QWidget *janela, const std::function<void()> &corpo);
