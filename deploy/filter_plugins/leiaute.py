# The banks of a shop's load, from its variables: leiaute_bancos ("001,003" or a list) makes a
# partial load of several banks; otherwise leiaute_tipo "parcial" with leiaute_banco one bank;
# otherwise none (a total load). Each bank as text, in the order given.


def carga_bancos(variaveis):
    bancos = variaveis.get("leiaute_bancos")
    if isinstance(bancos, str):
        bancos = bancos.split(",")
    lista = [str(b).strip() for b in bancos or [] if str(b).strip()]
    if lista:
        return lista
    if variaveis.get("leiaute_tipo", "total") == "parcial":
        return [str(variaveis.get("leiaute_banco", ""))]
    return []


class FilterModule:
    def filters(self):
        return {"carga_bancos": carga_bancos}
