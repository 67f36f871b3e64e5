# Turns a program's --help text into roff for its manual page, so the page
# lists exactly what the program says it accepts.
#   awk -v part=head -f help-to-man.awk help.txt   SYNOPSIS and DESCRIPTION
#   awk -v part=rest -f help-to-man.awk help.txt   OPTIONS and the sections after
# The help text's shape: "usage: PROGRAM ARGS", then description lines, then
# option lines ("  --name VALUE   text", continued by lines indented further),
# then paragraphs; a paragraph that begins "Heading: " opens a section
# "HEADING" ("Exit code" becomes the usual "EXIT STATUS").

function escape(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}
# A text line of roff: a leading dot or quote would read as a request.
function line(s) {
    s = escape(s)
    if (s ~ /^['.]/) s = "\\&" s
    return s
}
function emit(where, s) {
    if (where == part) print s
}
function trim(s) {
    sub(/^[ \t]+/, "", s)
    sub(/[ \t]+$/, "", s)
    return s
}

BEGIN { state = "start" }

state == "start" {
    if ($0 !~ /^[Uu]sage: /) {
        print "help-to-man: the help does not begin with 'usage: '" > "/dev/stderr"
        failed = 1
        exit 1
    }
    program = $2
    arguments = $0
    sub(/^[Uu]sage: +[^ ]+ */, "", arguments)
    emit("head", ".SH SYNOPSIS")
    emit("head", ".B " escape(program))
    if (arguments != "") emit("head", line(arguments))
    emit("head", ".SH DESCRIPTION")
    state = "description"
    next
}

/^ +-/ {
    if (state != "options") emit("rest", ".SH OPTIONS")
    state = "options"
    text = $0
    sub(/^ +/, "", text)
    # The option and its value end where two spaces begin the description.
    split_at = index(text, "  ")
    if (split_at == 0) {
        head = text
        text = ""
    } else {
        head = substr(text, 1, split_at - 1)
        text = trim(substr(text, split_at))
    }
    name = head
    value = ""
    space = index(head, " ")
    if (space > 0) {
        name = substr(head, 1, space - 1)
        value = substr(head, space + 1)
    }
    emit("rest", ".TP")
    if (value == "") emit("rest", "\\fB" escape(name) "\\fR")
    else emit("rest", "\\fB" escape(name) "\\fR \\fI" escape(value) "\\fR")
    if (text != "") emit("rest", line(text))
    options++
    next
}

/^[ \t]*$/ {
    if (state == "description") emit("head", ".PP")
    else if (state == "section") emit("rest", ".PP")
    next
}

state == "options" && /^ / {
    emit("rest", line(trim($0)))
    next
}

state == "description" {
    emit("head", line(trim($0)))
    next
}

{
    # After the options: a "Heading: text" line opens a section.
    colon = index($0, ": ")
    heading = colon > 0 ? substr($0, 1, colon - 1) : ""
    if (heading ~ /^[A-Z][A-Za-z ]*$/ && split(heading, words, " ") <= 3) {
        heading = toupper(heading)
        if (heading == "EXIT CODE") heading = "EXIT STATUS"
        emit("rest", ".SH " heading)
        text = trim(substr($0, colon + 2))
        emit("rest", line(toupper(substr(text, 1, 1)) substr(text, 2)))
    } else {
        emit("rest", line(trim($0)))
    }
    state = "section"
}

END {
    if (!failed && options == 0) {
        print "help-to-man: the help lists no options" > "/dev/stderr"
        exit 1
    }
}
