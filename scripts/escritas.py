"""Plain writes seen in the sources: calls that run a statement without a
result (the shared pair's Executar, a query's execSql, a procedure
component's executar) outside Db::Gravar.

A call counts as inside the frame when it lies, in the text, inside the
arguments of Db::Gravar or of a function that takes the write as a function
and calls Db::Gravar itself, or inside a function of the same file called from
there (followed to a fixed point). A procedure component declared with a
procedure of platform/db's reading list is a read. What the text cannot show
(a batch opened with Abrir that writes, a write reached through a function
pointer) is left to the data module's refusal when it runs.
"""
import pathlib
import re

# Every folder of the program is read: a new one is covered without being named.
# Only these hold no program code (tests and benchmarks drive it; the rest is
# build, schema and script text).
FORA_DO_PROGRAMA = {"tests", "bench", "cmake", "schemas", "scripts", "docs", "Testing"}


def pastas(raiz):
    return sorted(d.name for d in pathlib.Path(raiz).iterdir()
                  if d.is_dir() and not d.name.startswith(".") and not d.name.startswith("build")
                  and d.name not in FORA_DO_PROGRAMA)
# The shared pair's Executar(sql); a query's execSql(); a procedure component's executar().
CHAMADA = re.compile(r"(\w+)\s*(?:->|\.)\s*(?:(Executar)\s*\(|(execSql|executar)\s*\(\s*\))")
DEFINICAO = re.compile(r"^[A-Za-z_][\w:<>,\s\*&]*?\b(\w+)\s*\(")
DECLARACAO_SP = re.compile(r"\bStoredProc\s+(\w+)\s*[({][^;]*?\"([^\";]+)(?:;\d+)?\"")
REFERENCIA_SP = re.compile(r"\bStoredProc\s*&\s*(\w+)\s*=\s*(?:\w+\s*(?:->|\.)\s*)*(\w+)\s*;")
FRAME = re.compile(r"\bDb::Gravar\s*\(")


def sem_comentarios(texto):
    """Comments and string contents blanked, positions kept."""
    out, i, n = [], 0, len(texto)
    while i < n:
        c = texto[i]
        if texto.startswith("//", i):
            j = texto.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif texto.startswith("/*", i):
            j = texto.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", texto[i:j]))
            i = j
        elif c == '"':
            j = i + 1
            while j < n and texto[j] != '"':
                j += 2 if texto[j] == "\\" else 1
            out.append('"' + re.sub(r"[^\n]", " ", texto[i + 1:j]) + '"')
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def fecha(texto, abre):
    """Index of the bracket closing the one at `abre`."""
    par = {"(": ")", "{": "}"}[texto[abre]]
    profundidade = 0
    for i in range(abre, len(texto)):
        if texto[i] == texto[abre]:
            profundidade += 1
        elif texto[i] == par:
            profundidade -= 1
            if profundidade == 0:
                return i
    return len(texto)


def funcoes(limpo):
    """Function definitions starting at column 0: name -> [(start, end)] of the whole definition."""
    r = {}
    linhas = limpo.split("\n")
    pos = 0
    inicios = []
    for linha in linhas:
        inicios.append(pos)
        pos += len(linha) + 1
    for k, linha in enumerate(linhas):
        m = DEFINICAO.match(linha)
        if not m or linha.rstrip().endswith(";") or m.group(1) in ("if", "for", "while", "switch", "return"):
            continue
        ini = inicios[k]
        abre = limpo.find("{", ini)
        ponto = limpo.find(";", ini)
        if abre < 0 or (0 <= ponto < abre):
            continue
        r.setdefault(m.group(1), []).append((ini, fecha(limpo, abre)))
    return r


def leituras(raiz):
    fonte = (raiz / "platform" / "db" / "Escritas.cpp").read_text(encoding="utf-8")
    bloco = fonte.split("ProcedimentosLeitura()", 1)[1].split("EscritasPermitidas()", 1)[0]
    return {n.upper() for n in re.findall(r'\{"([^"]+)",\s*"', bloco)}


def arquivos(raiz):
    for pasta in pastas(raiz):
        d = raiz / pasta
        if not d.exists():
            continue
        for arq in sorted(d.rglob("*")):
            if arq.suffix in (".cpp", ".h"):
                yield arq


def permitidas(raiz):
    """The allowed list: (name, connection or None). A name "TABLE.COLUMN" is a
    column added when missing (DDL)."""
    fonte = (raiz / "platform" / "db" / "Escritas.cpp").read_text(encoding="utf-8")
    bloco = fonte.split("EscritasPermitidas()", 1)[1].split("namespace {", 1)[0]
    r = []
    for m in re.finditer(r'\{"([^"]+)",((?:\s*"(?:[^"\\]|\\.)*")+)(?:,\s*"([^"]+)")?\s*\}', bloco):
        r.append((m.group(1).upper(), m.group(3)))
    return r


def lugares(raiz):
    """Each plain write call outside the frame: (file, line number, line text)."""
    ler = leituras(raiz)
    aceitas = permitidas(raiz)

    def permitida(texto, definicoes, pos, limpo):
        """The call writes only to a table of the allowed list: its function, or one it calls on its line, names it.
        An entry bound to a connection also needs the function to name that connection, and may name the table in
        a function it calls anywhere; a column entry is its own statement, "alter table T add C"."""
        proprias = [(a, b) for spans in definicoes.values() for a, b in spans if a <= pos <= b]
        corpos = [texto[a:b] for a, b in proprias]
        fim = limpo.find("\n", pos)
        for c in re.finditer(r"\b(\w+)\s*\(", limpo[pos:fim if fim > 0 else len(limpo)]):
            corpos += [texto[a:b] for a, b in definicoes.get(c.group(1), [])]
        corpos = corpos[-1:] + [x for x in corpos[:-1]]
        escreve = lambda n, corpo: re.search(r"\b(?:INTO|UPDATE|FROM|EXEC(?:UTE)?)\s+(?:dbo\.)?" + n + r"\b", corpo, re.I)
        for n, conexao in aceitas:
            if "." in n:
                tabela, coluna = n.split(".", 1)
                fim_chamada = fecha(limpo, limpo.find("(", pos)) if limpo.find("(", pos) >= 0 else pos
                if re.search(r"\balter\s+table\s+(?:dbo\.)?" + tabela + r"\s+add\s+" + coluna + r"\b",
                             texto[pos:fim_chamada], re.I):
                    return True
            elif conexao is None:
                if any(escreve(n, corpo) for corpo in corpos):
                    return True
            else:
                for a, b in proprias[-1:]:
                    if not re.search(r"\b" + conexao + r"\b", texto[a:b]):
                        continue
                    chamadas = [texto[x:y] for c in re.finditer(r"\b(\w+)\s*\(", limpo[a:b])
                                for x, y in definicoes.get(c.group(1), [])]
                    if any(escreve(n, corpo) for corpo in [texto[a:b]] + chamadas):
                        return True
        return False

    textos = {arq: arq.read_text(encoding="utf-8", errors="replace") for arq in arquivos(raiz)}
    limpos = {arq: sem_comentarios(t) for arq, t in textos.items()}
    procedimentos = {}
    for t in textos.values():
        for m in DECLARACAO_SP.finditer(t):
            procedimentos[m.group(1)] = m.group(2).upper()
    defs = {arq: funcoes(l) for arq, l in limpos.items()}
    # Functions that take the write as a function and run Db::Gravar around it.
    # A function that hands its write to such a function wraps it too (to a fixed point).
    envolventes = set()
    novos = True
    while novos:
        novos = False
        chama = re.compile(r"\b(?:Db::Gravar|" + "|".join(sorted(envolventes) or ["$^"]) + r")\s*\(")
        for arq, l in limpos.items():
            for nome, spans in defs[arq].items():
                for a, b in spans:
                    corpo = l[a:b]
                    assinatura = corpo[: corpo.find("{") if "{" in corpo else len(corpo)]
                    if nome in envolventes or "std::function" not in assinatura:
                        continue
                    if any(m.start() > len(assinatura) for m in chama.finditer(corpo)):
                        envolventes.add(nome)
                        novos = True
    moldura = re.compile(r"\b(?:Db::Gravar|" + "|".join(sorted(envolventes) or ["$^"]) + r")\s*\(")
    r = []
    for arq, l in limpos.items():
        dentro = []
        for m in moldura.finditer(l):
            ini = l[: m.start()].rfind("\n") + 1
            if DEFINICAO.match(l[ini:m.end()]) and l[ini:m.start()].strip():
                continue   # the wrapper's own definition
            dentro.append((m.end() - 1, fecha(l, m.end() - 1)))
        # Functions of this file called from inside, to a fixed point.
        vistos = set()
        novos = True
        while novos:
            novos = False
            for a, b in list(dentro):
                for c in re.finditer(r"\b(\w+)\s*\(", l[a:b]):
                    nome = c.group(1)
                    if nome in vistos or nome not in defs[arq]:
                        continue
                    vistos.add(nome)
                    dentro.extend(defs[arq][nome])
                    novos = True
        for m in CHAMADA.finditer(l):
            ini = l[: m.start()].rfind("\n") + 1
            prefixo = l[ini:m.start()]
            if "::" in prefixo.split("(")[0] and DEFINICAO.match(l[ini:m.end()]):
                continue   # a definition
            if re.match(r"^\s*(?:[\w:<>&\*]+\s+)+$", prefixo):
                continue   # a declaration: "int Executar("
            if any(a <= m.start() <= b for a, b in dentro):
                continue
            if m.group(3) == "executar" and procedimentos.get(m.group(1), "") in ler:
                continue
            if m.group(3) == "executar":
                # A reference to a component ("StoredProc& sp = DMPE->X;"): the nearest one before the call.
                ref = None
                for r_ in REFERENCIA_SP.finditer(l, 0, m.start()):
                    if r_.group(1) == m.group(1):
                        ref = r_
                if ref and procedimentos.get(ref.group(2), "") in ler:
                    continue
            if permitida(textos[arq], defs[arq], m.start(), l):
                continue
            n = l.count("\n", 0, m.start()) + 1
            r.append((arq.relative_to(raiz).as_posix(), n, textos[arq].split("\n")[n - 1].strip()))
    return r
