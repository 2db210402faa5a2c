// The step-through player of a program's page. The page holds the run that objectdemos-trace
// recorded as a table, one row a step and a last row for the program's end, each row carrying the
// event, its object and the object's storage, the line target of the listing's line that caused it
// and the bytes of output written before it; the block around the table carries the whole output.
// The player replays the rows: "Back" and "Step" (and the arrow keys while it has focus) move from
// step to step, showing the live objects by storage, the output so far, and the line of the listing
// marked with aria-current="step". It reads nothing but the page, so it works from file:// too.
(() => {
  const STORAGES = ["static", "automatic", "dynamic"];

  const element = (tag, attributes = {}, ...children) => {
    const made = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
    made.append(...children);
    return made;
  };
  // The nodes of a table cell, copied, to be put into a sentence.
  const cellNodes = cell => [...cell.cloneNode(true).childNodes];

  const mount = holder => {
    if (holder.querySelector("[data-trace-player]")) return;
    const rows = [...holder.querySelectorAll("table tbody tr")];
    if (!rows.length || rows[rows.length - 1].dataset.event !== "end") return;
    const program = holder.dataset.program;
    const output = new TextEncoder().encode(holder.dataset.programOutput || "");
    const decoder = new TextDecoder();
    const total = rows.length;

    // The live objects after each step, from the start (no step) to the end.
    const lives = [new Map()];
    for (const row of rows) {
      const live = new Map(lives[lives.length - 1]);
      const { event, id } = row.dataset;
      if (event === "construct" || event === "copy-construct" || event === "move-construct") {
        live.set(id, { id, owner: row.dataset.class, storage: row.dataset.storage });
      } else if (event === "destroy") {
        live.delete(id);
      }
      lives.push(live);
    }
    const written = step => (step === 0 ? 0 : Number(rows[step - 1].dataset.written));

    const back = element("button", { type: "button", class: "md-button" }, "Back");
    const forward = element("button", { type: "button", class: "md-button md-button--primary" }, "Step");
    const counter = element("span", { "data-step": "" });
    const caption = element("p", { class: "trace-player__event", "aria-live": "polite" });
    const liveId = `trace-player-live-${program}`;
    const outputId = `trace-player-output-${program}`;
    const live = element("ul", { "data-live": "", "aria-labelledby": liveId });
    const none = element("p", { class: "trace-player__none" }, "No object is alive.");
    const shown = element("pre", { "data-output": "", "aria-labelledby": outputId });
    const player = element(
      "div",
      {
        class: "trace-player__player",
        "data-trace-player": "",
        role: "group",
        tabindex: "0",
        "aria-label": `The run of ${program}, step by step`,
      },
      element(
        "p",
        { class: "trace-player__help" },
        "Step runs the program to its next event, Back goes back; so do the arrow keys → and ← while the player has focus."
      ),
      element("div", { class: "trace-player__bar" }, back, forward, counter),
      caption,
      element(
        "div",
        { class: "trace-player__panes" },
        element(
          "div",
          { class: "trace-player__objects" },
          element("p", { class: "trace-player__label", id: liveId }, "Live objects"),
          element(
            "div",
            { class: "trace-player__storages", "aria-hidden": "true" },
            ...STORAGES.map(storage => element("span", { "data-storage": storage }, storage))
          ),
          live,
          none
        ),
        element(
          "div",
          { class: "trace-player__output" },
          element("p", { class: "trace-player__label", id: outputId }, "Output so far, on a terminal"),
          shown
        )
      )
    );
    holder.prepend(player);

    let current = 0;
    let marked = null;
    const show = step => {
      current = step;
      counter.textContent = `${step} / ${total}`;
      back.setAttribute("aria-disabled", String(step === 0));
      forward.setAttribute("aria-disabled", String(step === total));
      const row = step ? rows[step - 1] : null;
      rows.forEach(other => other.classList.toggle("trace-player__row--now", other === row));

      const hidden = element("span", { class: "trace-player__hidden" }, `Step ${step} of ${total}: `);
      if (!row) {
        caption.replaceChildren(hidden, "The program has not started: Step runs it to its first event.");
      } else if (row.dataset.event === "end") {
        const said = row.cells[1].textContent.trim();
        const left = lives[step].size ? " No destructor ran for the objects still shown." : "";
        caption.replaceChildren(hidden, said.charAt(0).toUpperCase() + said.slice(1) + "." + left);
      } else {
        const [, event, object, storage, called] = row.cells;
        caption.replaceChildren(
          hidden,
          ...cellNodes(object),
          ": ",
          ...cellNodes(event),
          `, ${storage.textContent.trim()} storage, called from `,
          ...cellNodes(called)
        );
      }

      const objects = [...lives[step].values()].sort(
        (a, b) => STORAGES.indexOf(a.storage) - STORAGES.indexOf(b.storage) || Number(a.id) - Number(b.id)
      );
      live.replaceChildren(
        ...objects.map(object =>
          element(
            "li",
            {
              "data-object-id": object.id,
              "data-storage": object.storage,
              class: row && row.dataset.id === object.id ? "trace-player__object--now" : "trace-player__object",
            },
            element("code", {}, object.owner),
            ` #${object.id}`,
            element("span", { class: "trace-player__hidden" }, `, ${object.storage} storage`)
          )
        )
      );
      none.hidden = objects.length > 0;

      const before = step ? written(step - 1) : 0;
      const now = written(step);
      shown.replaceChildren(
        decoder.decode(output.slice(0, before)),
        element("span", { class: "trace-player__new" }, decoder.decode(output.slice(before, now)))
      );

      if (marked) {
        marked.removeAttribute("aria-current");
        marked = null;
      }
      const target = row && row.dataset.line ? document.getElementById(row.dataset.line) : null;
      if (target) {
        marked = target.closest("code > span") || target.parentElement;
        marked.setAttribute("aria-current", "step");
      }
    };
    const go = step => {
      if (step >= 0 && step <= total && step !== current) show(step);
    };
    back.addEventListener("click", () => go(current - 1));
    forward.addEventListener("click", () => go(current + 1));
    player.addEventListener("keydown", event => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
        event.preventDefault();
        go(current + (event.key === "ArrowRight" ? 1 : -1));
      }
    });
    show(0);
  };

  const mountAll = () => document.querySelectorAll(".trace-player[data-program]").forEach(mount);
  if (typeof document$ !== "undefined") document$.subscribe(mountAll);
  else mountAll();
})();
