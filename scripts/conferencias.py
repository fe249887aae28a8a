#!/usr/bin/env python3
"""Every write says what it sets; no read-back is written at the call.

A write under the owner learns a lost answer's outcome from its token and
names only the rows it sets (Db::Linha), for what the screen shows; the type
of Db::Gravar accepts nothing else. This check keeps the ways around it closed
in the program's sources (tests may build what they like): the function types
a read-back could be smuggled through, the old frame, an outcome kept by hand,
a named read-back, and an owed step a peer settles (DB_PASSO_DEVIDO) missing
from docs/architecture.md. It also fails on a plain write (a statement run
outside Db::Gravar, scripts/escritas.py) not listed in
scripts/escritas-fora.txt, in every folder of the program.
"""
import pathlib
import re
import sys

raiz = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import escritas  # noqa: E402

pastas = escritas.pastas(raiz)
# The frame itself defines what the rules keep others from using.
proprias = ("platform/db/",)
proibidos = [
    (re.compile(r"\bDb::ConferirAcima\b|\bConferirAcima\b"), "uma conferência escrita como função"),
    (re.compile(r"\bDb::Conferir\b(?!Linha)"), "uma conferência escrita como função"),
    (re.compile(r"std::function<\s*Db::Conferencia\b"), "uma conferência escrita como função"),
    (re.compile(r"\bEscritaConferida\s*\(|\bDb::Escrever\s*\("), "a moldura antiga, com a conferência escrita na chamada"),
    (re.compile(r"\bPendenteGuardar\s*\("), "um desfecho guardado à mão, fora de Db::Gravar"),
    (re.compile(r"\bEscopoGravar\b"), "um escopo de Db::Gravar aberto à mão: a escrita iria sem token"),
    (re.compile(r"\bDB_CONFERENCIA_TIPO\b|\bDb::Tipo\b"), "uma conferência nomeada: o desfecho de uma gravação vem do seu token"),
]
tipo = re.compile(r'DB_PASSO_DEVIDO\(\s*"([^"]+)"')
gravar = re.compile(r"\bDb::Gravar\s*\(")


def argumentos(texto, inicio):
    """The arguments of the call whose '(' ends at `inicio`, split at depth one."""
    profundidade, atual, args, i = 1, "", [], inicio
    while i < len(texto) and profundidade > 0:
        c = texto[i]
        if c in "([{":
            profundidade += 1
        elif c in ")]}":
            profundidade -= 1
        if profundidade == 1 and c == ",":
            args.append(atual)
            atual = ""
        elif profundidade > 0:
            atual += c
        i += 1
    args.append(atual)
    return args

arquitetura = (raiz / "docs" / "architecture.md").read_text(encoding="utf-8")
falhas = []
tipos = {}
for pasta in pastas:
    for arq in sorted((raiz / pasta).rglob("*")) if (raiz / pasta).exists() else []:
        if arq.suffix not in (".cpp", ".h"):
            continue
        texto = arq.read_text(encoding="utf-8", errors="replace")
        if arq.relative_to(raiz).as_posix().startswith(proprias):
            continue
        for n, linha in enumerate(texto.splitlines(), 1):
            codigo = linha.split("//", 1)[0]
            for padrao, porque in proibidos:
                if padrao.search(codigo):
                    falhas.append(f"{arq.relative_to(raiz)}:{n}: {porque}: {linha.strip()}")
        for m in gravar.finditer(texto):
            args = argumentos(texto, m.end())
            ultimo = re.sub(r"//[^\n]*|/\*.*?\*/", "", args[-1], flags=re.S).strip() if args else ""
            if ultimo.startswith("["):
                n = texto.count("\n", 0, m.start()) + 1
                falhas.append(f"{arq.relative_to(raiz)}:{n}: uma conferência escrita na chamada de Db::Gravar")
        for m in tipo.finditer(texto):
            nome = m.group(1)
            if nome in tipos:
                falhas.append(f"{arq.relative_to(raiz)}: o passo devido {nome} já foi declarado em {tipos[nome]}")
            tipos[nome] = arq.relative_to(raiz)
            if f"`{nome}`" not in arquitetura:
                falhas.append(f"{arq.relative_to(raiz)}: o passo devido {nome} não está listado em docs/architecture.md")

# The places still to be brought to the rule, each named once (file and the
# line's text, not its number): a new one fails, and so does one that is gone
# while still listed, so the list only shrinks.
lista = raiz / "scripts" / "conferencias-pendentes.txt"


def contagem(arquivo):
    """A list file's entries, each with how many times it is listed."""
    r = {}
    if arquivo.exists():
        for linha in arquivo.read_text(encoding="utf-8").splitlines():
            if linha.strip() and not linha.startswith("#"):
                r[linha.strip()] = r.get(linha.strip(), 0) + 1
    return r


def chave(f):
    arquivo, _, resto = f.partition(":")
    _, _, resto = resto.partition(": ")
    return f"{arquivo}: {resto.strip()}"


# Plain writes: each known place named once (file and the line's text); the
# list only shrinks, as the one above.
lista_escritas = raiz / "scripts" / "escritas-fora.txt"
lugares = escritas.lugares(raiz)
fora = [f"{a}: {t}" for a, _, t in lugares]
if len(sys.argv) > 2 and sys.argv[2] == "--listar-escritas":
    for f in fora:
        print(f)
    sys.exit(0)
conhecidas = contagem(lista_escritas)
vistas_escritas = {}
for (a, n, t), k in zip(lugares, fora):
    vistas_escritas[k] = vistas_escritas.get(k, 0) + 1
    if vistas_escritas[k] > conhecidas.get(k, 0):
        falhas.append(f"{a}:{n}: uma escrita fora de Db::Gravar: {t}")
for k, n in sorted(conhecidas.items()):
    if vistas_escritas.get(k, 0) < n:
        falhas.append(f"{k}: já não é uma escrita fora de Db::Gravar; tire-o de scripts/escritas-fora.txt")

if len(sys.argv) > 2 and sys.argv[2] == "--listar":
    for f in falhas:
        if "não está listada" not in f:
            print(chave(f))
    sys.exit(0)
pendentes = contagem(lista)
vistas = {}
novas = []
for f in falhas:
    if "escrita fora de Db::Gravar" in f or "escritas-fora.txt" in f:
        novas.append(f)
        continue
    k = chave(f)
    vistas[k] = vistas.get(k, 0) + 1
    if vistas[k] > pendentes.get(k, 0):
        novas.append(f)
for k, n in sorted(pendentes.items()):
    if vistas.get(k, 0) < n:
        novas.append(f"{k}: já está na regra; tire-o de scripts/conferencias-pendentes.txt")
falhas = novas
for f in falhas:
    print(f)
if falhas:
    print(f"\n{len(falhas)} lugar(es) fora da regra (uma escrita vai por Db::Gravar; uma leitura por procedimento se "
          "declara em platform/db/Escritas.cpp): uma gravação diz as linhas que grava (Db::Linha) e o seu token "
          "diz o desfecho; um passo devido que outro par acerta se declara com DB_PASSO_DEVIDO e se lista em "
          "docs/architecture.md.")
    sys.exit(1)
print(f"conferências: {len(tipos)} passo(s) devido(s) declarado(s); {sum(vistas.values())} lugar(es) ainda pendente(s), listados; "
      f"{len(fora)} escrita(s) fora de Db::Gravar, listadas; nenhuma nova")
