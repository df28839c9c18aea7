// Form1's toolkit carried out with Qt 6 Widgets: the window as a QWidget built from Form1's
// description, each click handed to Form1, and Form1's operations on the Qt controls. A load
// runs on a thread of its own (ExecutaModal) while the window's event loop runs on, with the
// operator's input dropped; the operations it calls come back to the window's thread.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "window/form1.h"
#include "window/toolkit.h"

namespace janela_qt {

class JanelaQt final : public QWidget, public form1::Toolkit {
  Q_OBJECT

 public:
  explicit JanelaQt(QWidget *pai = nullptr);
  ~JanelaQt() override;

  form1::Form1 &form() { return *form_; }
  // Form_Load, before the window is first shown; false when it failed (reported, and the
  // program is to end with status 1).
  bool Carrega() { return form_->Carrega(); }

  void Cria(std::span<const form1::DescricaoControle> controles) override;
  void DefineCaption(form1::Controle controle, const std::u16string &texto) override;
  void DefineDica(form1::Controle controle, const std::u16string &texto) override;
  void DefineEnabled(form1::Controle controle, bool habilitado) override;
  void DefineMaxBarra(float maximo) override;
  void DefineValueBarra(float valor) override;
  bool LeValue(form1::Controle opcao) override;
  std::u16string LeTextoBanco() override;
  void AddItemBanco(const std::u16string &texto) override;
  void MsgBox(const std::u16string &texto, form1::Icone icone,
              const std::u16string &titulo) override;
  void Repinta() override;
  void ExecutaModal(const std::function<void()> &trabalho) override;

  // True while ExecutaModal runs: the window takes no input and cannot be closed.
  bool Ocupada() const { return ocupada_; }

 signals:
  // From the load's thread: `pedido` is to run on the window's thread (NaJanela), which the
  // emitter waits for.
  void Pedido(std::function<void()> *pedido);

 protected:
  void closeEvent(QCloseEvent *evento) override;
  // While busy, the operator's input to the window and its controls is dropped.
  bool eventFilter(QObject *objeto, QEvent *evento) override;

 private:
  QWidget *Widget(form1::Controle controle) const;
  void AdicionaBanco(const std::u16string &texto);
  template <class F>
  auto NaJanela(F &&f) -> std::invoke_result_t<F &>;
  void AtendePedido(std::function<void()> *pedido);

  std::array<QWidget *, form1::kControles.size()> controles_{};
  std::vector<QWidget *> mudados_;  // changed since the last Repinta
  bool ocupada_ = false;            // ExecutaModal is running
  std::unique_ptr<form1::Form1> form_;
};

}  // namespace janela_qt
