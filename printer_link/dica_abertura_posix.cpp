/*
 * Builds the operator's hint for a failed serial-port open on POSIX. DicaAbertura picks one
 * sentence for each failure kind. A permission failure goes to DicaPermissao, which reads the
 * device's owner and mode with stat, the serial group from the group database and the process's
 * own groups. It tests in order: unknown group or device, device outside the group, group without
 * read and write, user registered but session without the group, user not registered. When all of
 * these pass, it points outside owner, group and mode.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dica_abertura.h"

namespace ecf {

namespace {

// The group that may use the serial ports on Debian and its derivatives.
constexpr const char *kGrupoSerial = "dialout";

// Falls back to the numeric id when the passwd database has no entry, so uid 1001 becomes "1001".
std::string NomeDoUsuario(uid_t uid) {
  if (const passwd *p = getpwuid(uid)) return p->pw_name;
  return std::to_string(uid);
}

std::string NomeDoGrupo(gid_t gid) {
  if (const group *g = getgrgid(gid)) return g->gr_name;
  return std::to_string(gid);
}

// Whether the user is a member of `grupo` as /etc/group (or the user's own entry) says: what a
// new login would give.
bool NoGrupoPorCadastro(const std::string &usuario, const group &grupo) {
  // The user's primary group counts as membership, since gr_mem lists only supplementary members.
  if (const passwd *p = getpwnam(usuario.c_str()); p != nullptr && p->pw_gid == grupo.gr_gid)
    return true;
  for (char **membro = grupo.gr_mem; membro != nullptr && *membro != nullptr; ++membro)
    if (usuario == *membro) return true;
  return false;
}

// Whether this process holds `gid`: what the running session has.
bool NoGrupoNaSessao(gid_t gid) {
  if (getegid() == gid) return true;
  // A size of 0 asks only for the count; a count of 0 or less is taken as not a member.
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> grupos(static_cast<size_t>(n));
  const int lidos = getgroups(n, grupos.data());
  return lidos > 0 && std::find(grupos.begin(), grupos.begin() + lidos, gid) != grupos.end();
}

std::string DicaPermissao(const std::string &dispositivo) {
  const std::string usuario = NomeDoUsuario(geteuid());
  const std::string entrar =
      " e entre de novo na sessão (um grupo novo só vale a partir do próximo login).";
  const group *serial = getgrnam(kGrupoSerial);
  struct stat st {};
  // Without the group, a device path or a successful stat, only the generic adduser advice can be
  // given.
  if (serial == nullptr || dispositivo.empty() || stat(dispositivo.c_str(), &st) != 0)
    return std::string("Ponha o usuário no grupo que pode usar as portas seriais (no Debian, ") +
           kGrupoSerial + "; como root: adduser " + usuario + " " + kGrupoSerial + ")" + entrar;
  const gid_t gidSerial = serial->gr_gid;
  char modo[8];
  // Four octal digits including the setuid, setgid and sticky bits: a mode of 020660 prints
  // "0660".
  static_cast<void>(std::snprintf(modo, sizeof modo, "%04o", st.st_mode & 07777U));
  const std::string dono = NomeDoUsuario(st.st_uid) + ":" + NomeDoGrupo(st.st_gid);
  // A device outside the group: joining the group would change nothing.
  if (st.st_gid != gidSerial)
    return dispositivo + " pertence a " + dono + ", modo " + modo + ", e não ao grupo " +
           kGrupoSerial +
           ", que pode usar as portas seriais: entrar no grupo não adianta. "
           "Peça a quem administra a máquina que dê o dispositivo ao grupo (como root: chgrp " +
           kGrupoSerial + " " + dispositivo + " && chmod 660 " + dispositivo +
           "; uma regra do udev o mantém assim) ou que use o dispositivo certo.";
  // Membership helps only when the group may both read and write, so either bit missing calls for
  // chmod 660.
  if ((st.st_mode & S_IRGRP) == 0 || (st.st_mode & S_IWGRP) == 0)
    return dispositivo + " pertence a " + dono + ", modo " + modo + ": o grupo " + kGrupoSerial +
           " não pode ler e escrever nele. Como root: chmod 660 " + dispositivo + ".";
  const bool cadastro = NoGrupoPorCadastro(usuario, *serial);
  // Registered but absent from the session means the login came before adduser; a new login or
  // newgrp gives the group.
  if (cadastro && !NoGrupoNaSessao(gidSerial))
    return "O usuário " + usuario + " já está no grupo " + kGrupoSerial +
           ", mas esta sessão começou antes disso e ainda não tem o grupo: saia e entre de novo "
           "na sessão (ou rode newgrp " +
           kGrupoSerial + ") e tente de novo.";
  if (!cadastro)
    return "Ponha o usuário " + usuario +
           " no grupo que pode usar as portas seriais (como root: "
           "adduser " +
           usuario + " " + kGrupoSerial + ")" + entrar;
  // Here every group condition holds, so the cause must lie outside owner, group and mode.
  return dispositivo + " pertence a " + dono + ", modo " + modo + ", e o usuário " + usuario +
         " já está no grupo " + kGrupoSerial +
         " nesta sessão: verifique as permissões da pasta do dispositivo e se outro controle de "
         "acesso (AppArmor, SELinux, um contêiner) impede a abertura.";
}

}  // namespace

std::string DicaAbertura(Abertura::Falha falha, int32_t porta, const std::string &dispositivo) {
  // The variable the hint points to: porta 3 gives QUORVEL_COM3.
  const std::string variavel = "QUORVEL_COM" + std::to_string(porta);
  switch (falha) {
    case Abertura::Falha::SemPermissao:
      return DicaPermissao(dispositivo);
    case Abertura::Falha::Ausente:
      // Without the variable, Com n is /dev/ttyS(n-1), so Com 1 is /dev/ttyS0.
      return "Verifique o cabo e o adaptador USB-serial (ligado e reconhecido: ls /dev/ttyUSB* "
             "/dev/ttyS*) e se " +
             variavel + " indica o dispositivo certo (sem ela, Com " + std::to_string(porta) +
             " é /dev/ttyS" + std::to_string(porta - 1) + ").";
    case Abertura::Falha::Ocupada:
      return "Outro programa está usando a porta: feche-o (fuser -v " + dispositivo +
             " mostra qual) e tente de novo.";
    case Abertura::Falha::Nenhuma:
    // Nenhuma and Outra share the generic check of the variable after the switch.
    case Abertura::Falha::Outra:
      break;
  }
  return "Verifique se " + variavel + " indica uma porta serial.";
}

}  // namespace ecf
