// The live log of one tunnel: the tail of its log file, then every new line as the host reports
// it, with a level filter, automatic scrolling, a full-screen mode and a copy format of its own.
import { Switch } from 'antd';
import { animate, type AnimationPlaybackControls } from 'motion';
import { useReducedMotion } from 'motion/react';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ClipboardEvent, type MouseEvent } from 'react';
import { Icon } from '../../../ui/Icon';
import { SegmentedControl } from '../../../ui/SegmentedControl';
import { Dot } from '../../../ui/StatusDot';
import { Tip } from '../../../ui/Tip';
import { copied_log_text, selected_lines } from './log_copy';
import { useTunnelLogStream } from './use_log_stream';

type LevelFilter = 'ALL' | 'INFO' | 'WARN';

/** Presses on these leave the full-screen log as it is: the screen's back link and header actions, and the kit's overlays. */
const KEEP_FULL =
  '[data-log-keep], .ant-dropdown, .ant-select-dropdown, .ant-popover, .ant-tooltip, .ant-modal-root, .ant-modal-wrap, .ant-drawer, .ant-message, .ant-notification';

const TOGGLE_GAP_MS = 300;
const GROW = { duration: 0.3, ease: [0.65, 0, 0.35, 1] as const };
const INTERRUPT = { duration: 0.21, ease: [0.22, 1, 0.36, 1] as const };
const RECT_PROPS = ['position', 'z-index', 'top', 'left', 'width', 'height'] as const;

interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

const FULL_INSET = 12;

/** The full-screen place: the detail screen's body (the element marked data-log-stage), or the window. */
function stage_rect(panel: HTMLElement | null): Rect {
  const stage = panel?.closest('[data-log-stage]')?.getBoundingClientRect();
  const box = stage ?? { top: 0, left: 0, width: window.innerWidth, height: window.innerHeight };
  return { top: box.top + FULL_INSET, left: box.left + FULL_INSET, width: box.width - FULL_INSET * 2, height: box.height - FULL_INSET * 2 };
}

export function TunnelLogPanel({ tunnelId, clearEpoch }: { tunnelId: string; clearEpoch: number }) {
  const lines = useTunnelLogStream(tunnelId, clearEpoch);
  const [filter, setFilter] = useState<LevelFilter>('ALL');
  const [auto, setAuto] = useState(true);
  const [full, setFull] = useState(false);
  const [stage, setStage] = useState<Rect | null>(null);
  const [animating, setAnimating] = useState(false);
  const reduced = useReducedMotion();

  const panel = useRef<HTMLElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const is_full = useRef(false);
  const last_toggle = useRef(-Infinity);
  const flight = useRef<AnimationPlaybackControls | null>(null);
  const take_off = useRef<{ from: DOMRect; interrupting: boolean } | null>(null);

  const counts = useMemo(() => {
    let info = 0;
    let warn = 0;
    for (const l of lines) {
      if (l.lv === 'INFO') info += 1;
      else if (l.lv === 'WARN') warn += 1;
    }
    return { ALL: lines.length, INFO: info, WARN: warn };
  }, [lines]);
  const shown = useMemo(() => (filter === 'ALL' ? lines : lines.filter((l) => l.lv === filter)), [lines, filter]);

  const toggle = useCallback((next: boolean) => {
    if (next === is_full.current) return;
    const now = performance.now();
    if (now - last_toggle.current < TOGGLE_GAP_MS) return;
    last_toggle.current = now;
    const el = panel.current;
    if (el) take_off.current = { from: el.getBoundingClientRect(), interrupting: flight.current !== null };
    flight.current?.stop();
    flight.current = null;
    if (next) setStage(stage_rect(el));
    is_full.current = next;
    setFull(next);
  }, []);

  // The panel flies from where it was to its new place: it is held fixed over the page meanwhile.
  useLayoutEffect(() => {
    const el = panel.current;
    const start = take_off.current;
    take_off.current = null;
    if (!el || !start) return;
    for (const p of RECT_PROPS) el.style.removeProperty(p);
    if (full && stage)
      Object.assign(el.style, {
        position: 'fixed',
        zIndex: '30',
        top: `${stage.top}px`,
        left: `${stage.left}px`,
        width: `${stage.width}px`,
        height: `${stage.height}px`,
      });
    if (reduced) {
      setAnimating(false);
      return;
    }
    const to = el.getBoundingClientRect();
    const { from, interrupting } = start;
    Object.assign(el.style, { position: 'fixed', zIndex: '30' });
    setAnimating(true);
    const controls = animate(
      el,
      { top: [from.top, to.top], left: [from.left, to.left], width: [from.width, to.width], height: [from.height, to.height] },
      interrupting ? INTERRUPT : GROW,
    );
    flight.current = controls;
    controls.finished.then(() => {
      if (flight.current !== controls) return;
      flight.current = null;
      if (!is_full.current) for (const p of RECT_PROPS) el.style.removeProperty(p);
      setAnimating(false);
    });
  }, [full, stage, reduced]);

  useEffect(() => () => flight.current?.stop(), []);

  // In full screen: Escape and a press outside the panel put it back, and it follows the window's size.
  useEffect(() => {
    if (!full) return;
    const press = (e: PointerEvent) => {
      const target = e.target instanceof Element ? e.target : null;
      if (!target || panel.current?.contains(target) || target.closest(KEEP_FULL)) return;
      toggle(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === 'Escape') toggle(false);
    };
    const resize = () => setStage(stage_rect(panel.current));
    document.addEventListener('pointerdown', press, true);
    document.addEventListener('keydown', key);
    window.addEventListener('resize', resize);
    return () => {
      document.removeEventListener('pointerdown', press, true);
      document.removeEventListener('keydown', key);
      window.removeEventListener('resize', resize);
    };
  }, [full, toggle]);

  useLayoutEffect(() => {
    const el = body.current;
    if (auto && !animating && el) el.scrollTop = el.scrollHeight;
  }, [shown, filter, auto, animating]);

  const header_double_click = (e: MouseEvent) => {
    if (e.target instanceof Element && e.target.closest('[data-no-toggle]')) return;
    toggle(!is_full.current);
  };

  const copy = (e: ClipboardEvent<HTMLDivElement>) => {
    if (!body.current) return;
    const picked = selected_lines(body.current, window.getSelection(), shown);
    if (picked.length === 0) return;
    e.preventDefault();
    e.clipboardData.setData('text/plain', copied_log_text(picked));
  };

  const full_style = full && stage && !animating ? { position: 'fixed' as const, zIndex: 30, ...stage } : undefined;

  return (
    <div className="d6-slot">
      <section ref={panel} className={full ? 'd6-panel full' : 'd6-panel'} style={full_style} data-log-panel="">
        <header className="d6-head" onDoubleClick={header_double_click}>
          <Icon name="activity" size={16} />
          <span className="d6-title">运行日志</span>
          <span className="d6-live">
            <Dot color="var(--mx-green)" pulse size={6} />
            实时
          </span>
          <span className="d6-tools">
            <label className="d6-auto" data-no-toggle="">
              自动滚动
              <Switch size="small" checked={auto} onChange={setAuto} />
            </label>
            <Tip title={full ? '缩小' : '放大'}>
              <button type="button" className="d6-size" data-no-toggle="" onClick={() => toggle(!is_full.current)}>
                <Icon name={full ? 'shrink' : 'expand'} size={14} />
                {full ? '缩小' : '放大'}
              </button>
            </Tip>
          </span>
        </header>
        <div className="d6-bar">
          <SegmentedControl<LevelFilter>
            variant="log"
            value={filter}
            onChange={setFilter}
            options={[
              {
                value: 'ALL',
                label: (
                  <>
                    全部<em>{counts.ALL}</em>
                  </>
                ),
              },
              {
                value: 'INFO',
                label: (
                  <>
                    INFO<em>{counts.INFO}</em>
                  </>
                ),
              },
              {
                value: 'WARN',
                label: (
                  <>
                    WARN<em>{counts.WARN}</em>
                  </>
                ),
              },
            ]}
          />
        </div>
        <div ref={body} className="d6-body mx-selectable" onCopy={copy}>
          {shown.length === 0 ? (
            <div className="d6-empty">
              <b>暂无运行日志</b>
              <span>连接与转发事件将在这里实时显示</span>
            </div>
          ) : (
            shown.map((l) => (
              <div key={l.id} className={`d6-line ${l.k}`} data-log-id={l.id}>
                <span className="d6-t">{l.t}</span>
                <span className="d6-lv">{l.lv}</span>
                <span className="d6-m">{l.m}</span>
              </div>
            ))
          )}
        </div>
      </section>
    </div>
  );
}
